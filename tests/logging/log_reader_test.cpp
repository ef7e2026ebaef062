/*
 * Tests for log_reader, which turns a measurement log's bytes into a header and a sequence of
 * timed lines. read_all drains one reader into a read_back, which holds the outcome, error,
 * header, lines, skipped problems and torn count. round_trip_fixture writes through the station's
 * own writer and, for each call, keeps in day_25 or day_26 the line that must read back;
 * expect_lines then compares the two. Other cases build their files by hand: station_header()
 * gives a real header, and a body, a cut or an edit is added to it. Each test then checks value
 * counts (-1 for non-linear kinds), torn counts, skipped line numbers, header_cut() text or the
 * error message.
 */
#include "logging/log_header.h"
#include "logging/log_lines.h"
#include "logging/log_naming.h"
#include "logging/log_reader.h"
#include "log_fixture.h"
#include "platform/text_codec.h"
#include <QBuffer>
#include <cstring>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::log_fixture;

namespace {

// What a whole file reads back as.
struct read_back {
    bool ok = false;
    QString error;
    log_header_info header;
    std::vector<log_line> lines;
    std::vector<log_read_problem> skipped;
    int64_t torn = 0;
};

// The outcome, error and header are taken before any line is pulled. skipped() and torn_count()
// are only read after next() has returned null, so they cover the whole body.
read_back read_all(log_reader& reader)
{
    read_back out;
    out.ok = reader.ok();
    if (!reader.ok())
        out.error = reader.error().message();
    out.header = reader.header();
    // Each line is copied into out, so a read_back keeps its lines after the reader is gone.
    while (const log_line* line = reader.next())
        out.lines.push_back(*line);
    out.skipped = reader.skipped();
    out.torn = reader.torn_count();
    return out;
}

read_back read_file(const QString& path)
{
    log_reader reader(path);
    return read_all(reader);
}

// The bytes are copied because QBuffer needs a non-const array. The name "fixture.xlg" is the
// prefix the body and broken cases expect in every message.
read_back read_bytes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    log_reader reader(buffer, QStringLiteral("fixture.xlg"));
    return read_all(reader);
}

// Times in the cases are given on a June 2019 day, so a read line's full date and time can be
// compared.
log_time at_time(int day, int h, int m, int s) { return to_log_time(QDateTime(QDate(2019, 6, day), QTime(h, m, s))); }

// A line as the writer was asked to write it, to compare with what reads back.
struct written {
    log_line_kind kind;
    log_time at;
    std::vector<int32_t> numbers; // REC1 values or curve points
    QString text;
};

// For linear lines only the first value_count entries of values count: a REC1 holding 2 numbers
// gives two, not the full array. Curves give all their points, and other kinds give nothing,
// matching the empty numbers of expected comments and markers.
std::vector<int32_t> numbers_of(const log_line& line)
{
    if (line.kind == log_line_kind::linear)
        return {line.values.begin(), line.values.begin() + line.value_count};
    if (is_curve(line.kind))
        return {line.points.begin(), line.points.end()};
    return {};
}

// Times are compared as ISO text, so a wrong day shows as a readable date. The size ASSERT stops
// the loop from indexing past either vector.
void expect_lines(const std::vector<log_line>& got, const std::vector<written>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(iso_text(got[i].at), iso_text(want[i].at));
        EXPECT_EQ(numbers_of(got[i]), want[i].numbers);
        EXPECT_EQ(got[i].text, want[i].text);
    }
}

// Writes with the station's own writer and keeps what each line must read back as.
struct round_trip_fixture : log_fixture {
    // A location with ü, so the folder, the file name and the header's location must all carry it
    // back unchanged.
    const QString location = QStringLiteral("Maschine S\u00FCd");
    std::vector<written> day_25;
    std::vector<written> day_26;
    // The list that each expected line is appended to. It is switched to day_26 just before the
    // first write that crosses midnight.
    std::vector<written>* current = &day_25;

    void SetUp() override
    {
        configure(0, location);
        configure(1, QStringLiteral("Idle"));
    }
    // The fixture's clock, so an expected time equals the moment the writer stamps on the line.
    log_time now() const { return to_log_time(clk.now()); }
    // Five distinct channel fields come from one base, in the order REC1 must hold them. For
    // example, base 12 gives 12 120 -12 13 14.
    void linear(int32_t base)
    {
        sensor_channel& ch = channels[0];
        ch.tsignal = base;
        ch.speed = base * 10;
        ch.tvoltage = -base;
        ch.teff_dc = base + 1;
        ch.teff_ac = base + 2;
        current->push_back({log_line_kind::linear, now(), {base, base * 10, -base, base + 1, base + 2}, {}});
        log.write_log_record(0, record_linear);
    }
    // curve_points entries are filled, but only the first log_curve_points are expected back. For
    // base 40000, thermo reads 40000, 40001… and angular reads 40000, 39700…, both with the same
    // time.
    void curves(int32_t base)
    {
        sensor_channel& ch = channels[0];
        std::vector<int32_t> thermo;
        std::vector<int32_t> angular;
        for (size_t i = 0; i < curve_points; ++i) {
            ch.thermo_curve[i] = base + int32_t(i);
            ch.angular_curve[i] = base - int32_t(i) * 300;
        }
        thermo.assign(ch.thermo_curve.begin(), ch.thermo_curve.begin() + log_curve_points);
        angular.assign(ch.angular_curve.begin(), ch.angular_curve.begin() + log_curve_points);
        current->push_back({log_line_kind::thermo_curve, now(), thermo, {}});
        log.write_log_record(0, record_thermo);
        current->push_back({log_line_kind::angular_curve, now(), angular, {}});
        log.write_log_record(0, record_angular);
    }
    void comment(const QString& text)
    {
        current->push_back({log_line_kind::comment, now(), {}, text});
        log.write_log_comment(0, text);
    }
    void marker(const QString& text)
    {
        current->push_back({log_line_kind::marker, now(), {}, text});
        log.write_log_marker(0, text);
    }
    // The same layout as the writer's files: folder of the location, then stamp, "Or_", location
    // and ".xlg".
    QString path(const QString& where, const char* stamp) const
    {
        return dir.file(where + QLatin1Char('/') + QString::fromLatin1(stamp) + QStringLiteral("Or_") + where
                        + QStringLiteral(".xlg"));
    }
};

// log_mode 0 rotates daily and log_mode_hourly rotates hourly. The two stamps name the files
// before and after midnight in each mode.
struct period_case {
    const char* name;
    int16_t log_mode;
    const char* first_stamp;
    const char* second_stamp;
};

// The case's name in test output, not its bytes.
void PrintTo(const period_case& c, std::ostream* os) { *os << c.name; }

struct round_trip_test : round_trip_fixture, testing::WithParamInterface<period_case> {};

TEST_P(round_trip_test, every_line_the_writer_wrote_reads_back_with_its_date_across_the_rotation)
{
    // The mode is set before start_logging, so the first file already carries the mode's stamp.
    settings.log_mode = GetParam().log_mode;
    at(23, 58, 0);
    start_logging(0);
    linear(12);
    clk.advance_ms(100);
    linear(-7);
    curves(40000);
    comment(QStringLiteral("Temperatur 5 \u00B0C gr\u00FC\u00DFer \u20AC"));
    clk.advance_ms(1000);
    marker(QStringLiteral("Testsignal1 ON"));
    at(23, 59, 59);
    linear(3);
    // The fourth argument moves the clock to the 26th. Nothing is written until linear(99), which
    // is the write that makes the writer rotate.
    at(0, 0, 2, 26);
    // The rotation closes the old file with the moment of the line that crossed midnight.
    day_25.push_back({log_line_kind::comment, now(), {}, QStringLiteral("Measure Stopped")});
    // The new file opens with "Log Started" at the same moment as the old file's closing line.
    day_26.push_back({log_line_kind::comment, now(), {}, QStringLiteral("Log Started")});
    current = &day_26;
    linear(99);
    curves(5);

    const read_back first = read_file(path(location, GetParam().first_stamp));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.header.location(), location);
    expect_lines(first.lines, day_25);
    const read_back second = read_file(path(location, GetParam().second_stamp));
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    expect_lines(second.lines, day_26);
    // Neither file may have a skipped or torn line, since the writer wrote every line whole.
    for (const read_back* r : {&first, &second}) {
        EXPECT_TRUE(r->skipped.empty());
        EXPECT_EQ(r->torn, 0);
    }
    // The system that never logged got a file with its header alone.
    const read_back idle = read_file(path(QStringLiteral("Idle"), GetParam().second_stamp));
    ASSERT_TRUE(idle.ok) << idle.error.toStdString();
    EXPECT_TRUE(idle.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(periods, round_trip_test,
                         testing::Values(period_case{"daily", 0, "20190625", "20190626"},
                                         period_case{"hourly", log_mode_hourly, "2019062523", "2019062600"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second start on the same day goes into the same file. Reading it gives the lines of both
// sessions in order, with the close between them.
TEST_F(round_trip_fixture, a_restart_in_the_same_period_appends_and_reads_as_one_file)
{
    at(8, 0, 0);
    start_logging(0);
    linear(1);
    log.close_log(0);
    day_25.push_back({log_line_kind::comment, now(), {}, QStringLiteral("Measure Stopped")});
    // The state is reset so that start_logging opens the log again rather than treating it as
    // already open.
    channels[0].log_state = log_none;
    at(20, 30, 0);
    start_logging(0);
    linear(2);
    const read_back r = read_file(path(location, "20190625"));
    ASSERT_TRUE(r.ok);
    expect_lines(r.lines, day_25);
}

// Every element the header can hold, as the writer writes it from the channel.
TEST_F(round_trip_fixture, the_header_reads_back_every_element_the_writer_wrote)
{
    // Hourly mode puts the hour into the name (2019062514) and into the header's log_hour.
    settings.log_mode = log_mode_hourly;
    settings.scale_polar_t = 0.5;
    sensor_channel& ch = channels[0];
    ch.ENGINETYPE = 4;
    ch.CYLCONF = 2;
    ch.NUMZYL = 5;
    // The five codes read back as the four names checked below: 101 as A1, 201 as B1, 7 as 7, 203
    // as B3, and 100 gives no entry.
    ch.FIRINGORDER = {101, 201, 100, 7, 203};
    ch.FIRINGANGLE = {0, 90, -360, 450, 12};
    ch.has_test_params = true;
    ch.TSTTIME = 30;
    ch.TSTLEN = 4;
    ch.has_ialarm_params = true;
    ch.FWVERS = QStringLiteral("V3.01");
    ch.IALARMLEVEL1 = 11;
    ch.has_ialarm_timing = true;
    ch.IALARMLEN = 17;
    ch.has_dc_percent = true;
    ch.DCALARMPERCENT = 80;
    ch.THEFF_ALM = 5;
    ch.ALMINHIBIT_TIME = 120;
    ch.EVASNR = QStringLiteral("SN 4711");
    ch.speed_unit = QStringLiteral("RPM /20");
    ch.speed_scale = 0.05;
    at(14, 3, 27);
    start_logging(0);

    const read_back r = read_file(path(location, "2019062514"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const log_header_info& h = r.header;
    EXPECT_EQ(h.version, QStringLiteral("MKestra Version 2.09   25.06.2019"));
    EXPECT_EQ(h.log_name, QStringLiteral("2019062514Or_") + location + QStringLiteral(".xlg"));
    EXPECT_EQ(h.log_date, QDate(2019, 6, 25));
    EXPECT_EQ(h.log_hour, 14);
    EXPECT_EQ(h.period_text(), QStringLiteral("2019-06-25 14:00"));
    // A nullptr value means only the element's presence is checked, as for XAXISTICKS.
    const std::pair<const char*, const char*> parameters[] = {
        {"ENGINETYPE", "4"}, {"NUMZYL", "5"}, {"TSTTIME", "30"}, {"TSTLEN", "4"}, {"FWVERS", "V3.01"},
        {"IALARMLEVEL1", "11"}, {"IALARMLEN", "17"}, {"DCALARMPERCENT", "80"}, {"THEFF_ALM", "5"},
        {"ALMINHIBIT_TIME", "120"}, {"EVASNR", "SN 4711"}, {"XAXISTICKS", nullptr}};
    for (const auto& [tag, value] : parameters) {
        SCOPED_TRACE(tag);
        // An ASSERT, so the dereference below never touches an empty optional.
        ASSERT_TRUE(h.parameter(QString::fromLatin1(tag)).has_value());
        if (value) {
            EXPECT_EQ(*h.parameter(QString::fromLatin1(tag)), QString::fromLatin1(value));
        }
    }
    // 9999 means the Evaluator did not send it: the writer leaves the element out.
    EXPECT_FALSE(h.parameter(QStringLiteral("THEFF_CNT")).has_value());
    EXPECT_EQ(h.firing_order, (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("7"), QStringLiteral("B3")}));
    EXPECT_EQ(h.firing_angle, (std::vector<int32_t>{0, 90, -360, 450, 12}));
    ASSERT_EQ(h.entry_types.size(), 8u);
    const log_entry_type* speed = h.entry_type(QStringLiteral("T3"));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->name, QStringLiteral("Speed"));
    EXPECT_EQ(speed->unit, QStringLiteral("RPM /20"));
    EXPECT_EQ(speed->scale, 0.05);
    EXPECT_EQ(speed->color, 16711680);
    EXPECT_EQ(h.entry_type(QStringLiteral("T2"))->unit, QStringLiteral("  % alarm"));
    // T4 and T6 take their scale from scale_polar_t (0.5), while T1 has no scale element at all.
    EXPECT_EQ(h.entry_type(QStringLiteral("T4"))->scale, 0.5);
    EXPECT_EQ(h.entry_type(QStringLiteral("T6"))->scale, 0.5);
    EXPECT_FALSE(h.entry_type(QStringLiteral("T1"))->scale.has_value());
    ASSERT_NE(h.record_structure(QStringLiteral("REC1")), nullptr);
    EXPECT_EQ(h.record_structure(QStringLiteral("REC1"))->fields.join(QLatin1Char(' ')), QStringLiteral("T1 T2 T3 T6 T7 T8"));
    EXPECT_EQ(h.record_structure(QStringLiteral("REC3"))->layout, QStringLiteral("POLAR"));
    EXPECT_EQ(h.record_structure(QStringLiteral("REC3"))->fields.size(), 257);
}

// Without the has_* flags and in daily mode, the header has no hour, two parameters read as
// placeholder words, and the Evaluator's values and firing order are absent.
TEST_F(round_trip_fixture, a_header_before_the_parameter_set_leaves_out_what_the_evaluator_did_not_send)
{
    at(14, 3, 27);
    start_logging(0);
    const read_back r = read_file(path(location, "20190625"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.header.log_hour.has_value());
    EXPECT_EQ(r.header.parameter(QStringLiteral("TSTTIME")), QStringLiteral("NA"));
    EXPECT_EQ(r.header.parameter(QStringLiteral("EVASNR")), QStringLiteral("inactive"));
    for (const char* absent : {"IALARMLEVEL1", "IMPOFFSET", "DCALARMPERCENT", "THEFF_ALM", "ALMINHIBIT_TIME"})
        EXPECT_FALSE(r.header.parameter(QString::fromLatin1(absent)).has_value()) << absent;
    EXPECT_TRUE(r.header.firing_order.isEmpty());
}

// A header as the station writes it, for body fixtures.
QByteArray station_header()
{
    sensor_channel ch;
    log_header_context context;
    context.log_name = QStringLiteral("20190625Or_Engine1.xlg");
    context.created = QDateTime(QDate(2019, 6, 25), QTime(8, 0));
    QByteArray bytes;
    for (const QString& line : log_header_lines(ch, context))
        bytes += to_cp1252(line) + "\r\n";
    return bytes;
}

// torn counts lines that a cut ended early; these are not reported in skipped. skipped_lines are
// numbered from the first body line, which is 1.
struct body_case {
    const char* name;
    const char* body;
    std::vector<int> value_counts; // per line read: REC1 value count, -1 for other kinds
    int64_t torn;
    std::vector<int64_t> skipped_lines;
};

// The case's name in test output, not its bytes.
void PrintTo(const body_case& c, std::ostream* os) { *os << c.name; }

struct body_test : testing::TestWithParam<body_case> {};

TEST_P(body_test, reads_what_real_files_hold_and_names_the_lines_it_passes_over)
{
    // Counting '\n' gives the header's line count, so p.line minus it is a body line number. With
    // an N-line header, "garbage" on line N+1 becomes 1.
    const int header_lines = int(station_header().count('\n'));
    const read_back r = read_bytes(station_header() + QByteArray(GetParam().body));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    std::vector<int> counts;
    for (const log_line& line : r.lines)
        counts.push_back(line.kind == log_line_kind::linear ? line.value_count : -1);
    EXPECT_EQ(counts, GetParam().value_counts);
    EXPECT_EQ(r.torn, GetParam().torn);
    std::vector<int64_t> skipped;
    for (const log_read_problem& p : r.skipped) {
        skipped.push_back(p.line - header_lines);
        EXPECT_TRUE(p.message().startsWith(QStringLiteral("fixture.xlg:"))) << p.message().toStdString();
    }
    EXPECT_EQ(skipped, GetParam().skipped_lines);
}

// The points are i*3-100, so -100, -97, … up to 665, each followed by a space before the closing
// tag.
const std::string curve_256 = [] {
    std::string points;
    for (int i = 0; i < 256; ++i)
        points += std::to_string(i * 3 - 100) + ' ';
    return points;
}();
const std::string rec2_line = "<REC2> 10:00:01 " + curve_256 + " </REC2>\r\n";

INSTANTIATE_TEST_SUITE_P(
    bodies, body_test,
    testing::Values(
        body_case{"torn_last_line", "<REC1> 10:00:00 1 2 3 4 5 </REC1>\r\n<REC2> 10:00:01 1 2 3", {5}, 1, {}},
        body_case{"torn_line_with_the_reopened_file_glued_on",
                  "<REC1> 10:00:00 1 2 3 4 5 </REC1>\r\n<REC2> 10:00:01 1 2 3<REC1> 11:00:00 6 7 </REC1>\r\n"
                  "<!-- 11:00:01 Evaluator connected -->\r\n",
                  {5, 2, -1}, 1, {}},
        body_case{"rec1_of_two_to_six_words",
                  "<REC1> 10:00:00 1 </REC1>\r\n<REC1> 10:00:00 1 2 </REC1>\r\n<REC1> 10:00:00 1 2 3 </REC1>\r\n"
                  "<REC1> 10:00:00 1 2 3 4 </REC1>\r\n<REC1> 10:00:00 1 2 3 4 5 </REC1>\r\n",
                  {1, 2, 3, 4, 5}, 0, {}},
        body_case{"whole_last_line_without_line_end", "<!-- 10:00:00 Measure Stopped -->", {-1}, 0, {}},
        body_case{"line_feeds_alone", "<REC1> 10:00:00 1 2 3 4 5 </REC1>\n<#-- 10:00:00 Testsignal OFF -->\n", {5, -1}, 0, {}},
        body_case{"bad_lines_in_the_middle",
                  "garbage\r\n<REC1> 1:00:00 1 </REC1>\r\n<REC1> 10:00:00 1 2 3 4 5 6 </REC1>\r\n"
                  "<REC2> 10:00:00 1 2 </REC2>\r\n<REC1> 10:00:00 x </REC1>\r\n<REC1> 10:00:00 </REC1>\r\n"
                  "<REC1> 24:00:00 1 </REC1>\r\n<REC1> 10:00:00 1 2 x\r\n<REC1> 10:00:00 7 </REC1>\r\n",
                  {1}, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        // The station ends a line a crash cut before it writes on.
        body_case{"crash_ended_lines",
                  "<REC1> 10:00:00 1 2 3 </RE\r\n<REC1> 10:00:01 1 2 3 4 5 </REC1>\r\n<REC2> 10:00:02 1 2 3\r\n"
                  "<!-- 10:00:03 Evaluator conn\r\n<REC\r\n<REC1> 10:0\r\n<#-- 10:00:04 Testsignal OFF -->\r\n",
                  {5, -1}, 5, {}},
        body_case{"cut_comment_with_the_next_comment_glued_on",
                  "<!-- 10:00:00 Evaluator conn<!-- 10:05:00 Log Started -->\r\n<REC1> 10:05:01 1 </REC1>\r\n",
                  {-1, 1}, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cut comment's own time 10:00:00 is dropped. The glued comment keeps 10:05:00 on the header's
// day.
TEST(log_reader, the_comment_after_a_cut_one_keeps_its_own_time_and_text)
{
    const read_back r = read_bytes(station_header() + "<!-- 10:00:00 Evaluator conn<!-- 10:05:00 Log Started -->\r\n");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].text, QStringLiteral("Log Started"));
    EXPECT_EQ(r.lines[0].at, at_time(25, 10, 5, 0));
}

// A power cut while the header was written, then the station appended the day's body to it.
struct cut_header_case {
    const char* name;
    QByteArray bytes;
    const char* file_name;
    std::vector<int> value_counts; // as body_case
    const char* missing;           // part of header_cut()
    log_time first_at;
};

void PrintTo(const cut_header_case& c, std::ostream* os) { *os << c.name; }

struct cut_header_test : testing::TestWithParam<cut_header_case> {};

TEST_P(cut_header_test, the_header_is_taken_as_far_as_it_goes_and_the_body_is_read)
{
    const cut_header_case& c = GetParam();
    QByteArray copy = c.bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    log_reader reader(buffer, QString::fromLatin1(c.file_name));
    const read_back r = read_all(reader);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(reader.header_cut().contains(QString::fromLatin1(c.missing))) << reader.header_cut().toStdString();
    std::vector<int> counts;
    for (const log_line& line : r.lines)
        counts.push_back(line.kind == log_line_kind::linear ? line.value_count : -1);
    EXPECT_EQ(counts, c.value_counts);
    EXPECT_TRUE(r.skipped.empty());
    // The guard covers cases whose body is empty, where first_at is left unset.
    if (!r.lines.empty()) {
        EXPECT_EQ(r.lines[0].at, c.first_at);
    }
}

// Keeps the header up to and including the first occurrence of text, so "<ALAR" cuts inside that
// element's tag.
QByteArray header_cut_at(const char* text) { return station_header().left(station_header().indexOf(text) + qsizetype(std::strlen(text))); }

const QByteArray body = "<!-- 10:00:00 Log Started -->\r\n<REC1> 10:00:01 1 2 3 4 5 </REC1>\r\n";

// A cut that loses LOGDATE can still be dated from a name with a period: 2019062610 puts the first
// line on the 26th at 10:00. A cut with nothing after it gives no lines but still opens, and
// removing only the "<LOG>" line is reported as such.
INSTANTIATE_TEST_SUITE_P(
    cuts, cut_header_test,
    testing::Values(
        cut_header_case{"torn_line_then_body", header_cut_at("<ALAR") + "\r\n" + body, "fixture.xlg", {-1, 5},
                        "missing: ALARMLEVEL, PREALARMLEVEL, OVERSPEED, RATEDSPEED, FIRINGORDER", at_time(25, 10, 0, 0)},
        cut_header_case{"body_glued_to_the_torn_line", header_cut_at("<ALAR") + body, "fixture.xlg", {-1, 5},
                        "entry type T1", at_time(25, 10, 0, 0)},
        cut_header_case{"cut_between_lines", header_cut_at("</ENTRYTYPES>\r\n") + body, "fixture.xlg", {-1, 5},
                        "missing: STRUCTURE of REC1, STRUCTURE of REC2, STRUCTURE of REC3", at_time(25, 10, 0, 0)},
        cut_header_case{"cut_before_logdate_takes_the_period_from_the_name", header_cut_at("<LOGNAME>") + "\r\n" + body,
                        "/logs/E/2019062610Or_E.xlg", {-1, 5}, "LOGDATE", at_time(26, 10, 0, 0)},
        cut_header_case{"nothing_after_the_cut", station_header().left(700), "fixture.xlg", {}, "header cut short", {}},
        cut_header_case{"no_log_line", QByteArray(station_header()).replace("<LOG>\r\n", ""), "fixture.xlg", {},
                        "only its \"<LOG>\" line is missing", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A REC2 line reads as a thermo curve with every point in order, from -100 to 665, dated the 25th.
TEST(log_reader, a_curve_line_reads_its_256_points)
{
    const read_back r = read_bytes(station_header() + QByteArray::fromStdString(rec2_line));
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].kind, log_line_kind::thermo_curve);
    EXPECT_EQ(r.lines[0].points[0], -100);
    EXPECT_EQ(r.lines[0].points[255], 255 * 3 - 100);
    EXPECT_EQ(r.lines[0].at, at_time(25, 10, 0, 1));
}

struct broken_case {
    const char* name;
    QByteArray bytes;
    const char* message; // part of "file:line: text"
};

// The case's name in test output, not its bytes.
void PrintTo(const broken_case& c, std::ostream* os) { *os << c.name; }

struct broken_test : testing::TestWithParam<broken_case> {};

TEST_P(broken_test, a_file_that_is_no_readable_log_gives_an_error_naming_file_and_line)
{
    const read_back r = read_bytes(GetParam().bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.error.contains(QString::fromLatin1(GetParam().message))) << r.error.toStdString();
}

// Replaces each occurrence of from, giving a header broken in exactly one place.
QByteArray header_with(const char* from, const char* to)
{
    QByteArray h = station_header();
    h.replace(from, to);
    return h;
}

// Line numbers in the messages follow station_header's layout: LOGDATE is its 7th line and the
// first PARAMETER its 9th. A header cut before LOGDATE fails here because "fixture.xlg" names no
// period to fall back on.
INSTANTIATE_TEST_SUITE_P(
    files, broken_test,
    testing::Values(broken_case{"empty", QByteArray(), "fixture.xlg: empty file"},
                    broken_case{"text", QByteArray("hello\r\nworld\r\n"), "fixture.xlg:1: not a measurement log"},
                    broken_case{"xml_of_another_kind", QByteArray("<?xml version=\"1.0\"?>\r\n<html>\r\n"),
                                "fixture.xlg:2: not a measurement log"},
                    broken_case{"header_cut_before_logdate_of_a_file_without_period_in_its_name",
                                station_header().left(120) + "\r\n<REC1> 10:00:01 1 </REC1>\r\n",
                                "header cut short before its LOGDATE"},
                    broken_case{"logdate_no_date", header_with("<LOGDATE> 20190625", "<LOGDATE> 20191325"),
                                "fixture.xlg:7: LOGDATE is not a date"},
                    broken_case{"strange_header_line", header_with("    <PARAMETER>", "    <PARAMETER"),
                                "fixture.xlg:9: header line not understood"},
                    broken_case{"binary", QByteArray(100000, '\xff'), "fixture.xlg:1: not a measurement log"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(log_reader, a_header_without_logname_takes_the_location_from_the_file_name)
{
    QByteArray bytes = station_header();
    // Removes the LOGNAME line together with its line end. The location must then come from the
    // path, here "Engine 3" with its space.
    const qsizetype at = bytes.indexOf("        <LOGNAME>");
    bytes.remove(at, bytes.indexOf('\n', at) - at + 1);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    log_reader reader(buffer, QStringLiteral("/logs/Engine 3/20190625Or_Engine 3.xlg"));
    ASSERT_TRUE(reader.ok()) << reader.error().message().toStdString();
    EXPECT_EQ(reader.header().location(), QStringLiteral("Engine 3"));
}

TEST(log_reader, a_file_that_cannot_be_opened_names_the_file)
{
    const read_back r = read_file(QStringLiteral("/nonexistent/20190625Or_X.xlg"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("/nonexistent/20190625Or_X.xlg: cannot open"))) << r.error.toStdString();
}

} // namespace

// Wherever a crash cut the header — inside an element, between lines, inside a line end — and
// the restarted station ended the torn line and went on, the body after it is read.
TEST(log_reader, a_header_torn_anywhere_past_its_first_lines_still_gives_the_body)
{
    const QByteArray header = station_header();
    // The offset where the header's third line begins. Every cut in the loop below falls at least
    // one byte past it.
    const qsizetype third_line = header.indexOf('\n', header.indexOf('\n') + 1) + 1;
    // Starts with CRLF, so the torn header line is ended the way the restarted station ends it
    // before writing on.
    const QByteArray restarted = "\r\n<REC1> 10:00:01 1 2 3 4 5 </REC1>\r\n<REC1> 10:00:02 1 2 3 4 5 </REC1>\r\n";
    for (qsizetype cut = third_line + 1; cut < header.size(); ++cut) {
        QByteArray bytes = header.left(cut) + restarted;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        log_reader reader(buffer, QStringLiteral("/logs/A/20190625Or_A.xlg"));
        const read_back r = read_all(reader);
        // On failure, the 20 bytes before the cut show where the header was torn.
        ASSERT_TRUE(r.ok) << "cut at " << cut << " after " << header.mid(cut - 20, 20).toStdString() << ": " << r.error.toStdString();
        ASSERT_EQ(r.lines.size(), 2u) << "cut at " << cut << " after " << header.mid(cut - 20, 20).toStdString();
    }
}

// The clock set back three hours at 03:30: with the station's comment the lines after it stay on
// their day; without it, a time in the first hour after a later one is the day's end, as a
// rotation's closing line is.
TEST(log_reader, the_stations_set_back_comment_keeps_the_lines_after_it_on_their_day)
{
    struct set_back_case {
        const char* body;
        int last_day;
    };
    // With the set-back comment, 00:30:01 stays on the 25th. Without it, 00:30:01 after 03:30:00
    // falls in the first hour and moves to the 26th. 11:00:01 after 14:00:00 is outside the first
    // hour and stays on the 25th.
    const set_back_case cases[] = {
        {"<REC1> 03:30:00 1 </REC1>\r\n<!-- 00:30:00 clock set back by 3 h 0 min 0 s -->\r\n<REC1> 00:30:01 2 </REC1>\r\n", 25},
        {"<REC1> 03:30:00 1 </REC1>\r\n<REC1> 00:30:01 2 </REC1>\r\n", 26},
        {"<REC1> 14:00:00 1 </REC1>\r\n<REC1> 11:00:01 2 </REC1>\r\n", 25},
    };
    for (const set_back_case& c : cases) {
        const read_back r = read_bytes(station_header() + c.body);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_FALSE(r.lines.empty());
        const log_line& last = r.lines.back();
        // Only the first ten characters of the ISO text, the date, are compared.
        EXPECT_EQ(iso_text(last.at).left(10), QStringLiteral("2019-06-%1").arg(c.last_day)) << c.body;
    }
}
