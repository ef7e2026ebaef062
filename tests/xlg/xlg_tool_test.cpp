/*
 * End-to-end tests of kestra-xlg's export, info and plot commands and its command-line handling,
 * each running the built tool on the logs the fixture writes. Export must merge both systems'
 * files into one time-ordered table with seq and physical units, write side tables for curves and
 * events, and filter with --from and --to. Info must give parameters and record counts, and plot
 * must choose image format, size and system. A parameterised suite pins the exit codes: 0 on
 * success, 2 for a bad command line, 1 for missing or unreadable input.
 */
#include "logging/log_lines.h"
#include "xlg_fixture.h"
#include <QImage>

using namespace kestra;
using namespace kestra::test;

namespace {

TEST_F(xlg_fixture, export_merges_systems_and_days_into_one_table_in_time_order)
{
    const run_result r = run_xlg({QStringLiteral("export"), dir.path(), QStringLiteral("-o"), out("day.csv"),
                                  QStringLiteral("--curves"), QStringLiteral("--events")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<csv_row> rows = table("day.csv");
    // Header plus the fixture's six records from four files: two systems times two days.
    ASSERT_EQ(rows.size(), 7u);
    // Each value in its physical unit: both systems' speeds in one rpm column, whatever speed
    // scale each header gives its chart.
    EXPECT_EQ(rows[0], (csv_row{QStringLiteral("time"), QStringLiteral("seq"), QStringLiteral("location"), QStringLiteral("Tsignal [% alarm]"),
                                QStringLiteral("Speed [rpm]"), QStringLiteral("Tvoltage [mV]"),
                                QStringLiteral("Teff DC [% alarm]"), QStringLiteral("Teff AC [% alarm]")}));
    // Records after midnight still carry +02:00, since late June is summer time in the zone
    // run_xlg sets.
    EXPECT_EQ(column(rows, 0), (std::vector<QString>{QStringLiteral("2019-06-25T23:59:58+02:00"), QStringLiteral("2019-06-25T23:59:58+02:00"),
                                                     QStringLiteral("2019-06-25T23:59:59+02:00"), QStringLiteral("2019-06-25T23:59:59+02:00"),
                                                     QStringLiteral("2019-06-26T00:00:01+02:00"), QStringLiteral("2019-06-26T00:30:00+02:00")}));
    // Lines of the same second keep the order of the files (by name): the files cannot say
    // which system wrote first within a second. seq keeps that order for a sort.
    EXPECT_EQ(column(rows, 2), (std::vector<QString>{aft, sud, aft, sud, aft, sud}));
    // seq rises strictly across the merged rows, so sorting by time and then seq restores this
    // order.
    const std::vector<QString> seq = column(rows, 1);
    for (size_t i = 1; i < seq.size(); ++i)
        EXPECT_LT(seq[i - 1].toLongLong(), seq[i].toLongLong()) << "row " << i;
    // Süd's speed 2003 rpm (its chart shows RPM /20) and Tvoltage 21 hundredths of a mV.
    EXPECT_EQ((csv_row{rows[2].begin() + 2, rows[2].end()}),
              (csv_row{sud, QStringLiteral("20"), QStringLiteral("2003"), QStringLiteral("0.21"), QStringLiteral("-20"), QStringLiteral("0")}));
    // Aft's first record, base 10: speed 1003 at speed scale 1.
    EXPECT_EQ(rows[1][4], QStringLiteral("1003"));

    const std::vector<csv_row> curves = table("day_curves.csv");
    // Only Süd wrote curves: header, then its REC2 and REC3 lines.
    ASSERT_EQ(curves.size(), 3u);
    // Four leading columns, then one per curve point, 256 in all.
    EXPECT_EQ(curves[0].size(), 4u + 256u);
    EXPECT_EQ(curves[1][3], QStringLiteral("REC2 Angular Signal"));
    EXPECT_EQ(curves[2][3], QStringLiteral("REC3 Angular Acceleration"));
    // Point 255 of the angular curve, written as -255 by curves().
    EXPECT_EQ(curves[2][4 + 255], QStringLiteral("-255"));

    const std::vector<csv_row> events = table("day_events.csv");
    // The fixture's comment and marker in time order, then the stop and start lines of both
    // systems; column 4 holds the text.
    std::vector<QString> texts = column(events, 4);
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Evaluator \"CRC\" Error, 5 \u00B0C"), QStringLiteral("Testsignal1 ON"),
                                           QStringLiteral("Measure Stopped"), QStringLiteral("Measure Stopped"),
                                           QStringLiteral("Log Started"), QStringLiteral("Log Started")}));
    // Column 3 gives each event's kind.
    EXPECT_EQ(column(events, 3)[1], QStringLiteral("marker"));
}

TEST_F(xlg_fixture, export_from_to_keeps_the_records_inside_the_range)
{
    struct range_case {
        QStringList range;
        std::vector<QString> times;
    };
    // Bounds are inclusive and read in the TZ zone. A bare date means the whole day in --to and
    // the start of the day in --from, and a space may replace the T. A range past the last record
    // leaves only the header.
    const range_case cases[] = {
        {{QStringLiteral("--from"), QStringLiteral("2019-06-25T23:59:59")},
         {QStringLiteral("2019-06-25T23:59:59+02:00"), QStringLiteral("2019-06-25T23:59:59+02:00"), QStringLiteral("2019-06-26T00:00:01+02:00"),
          QStringLiteral("2019-06-26T00:30:00+02:00")}},
        {{QStringLiteral("--to"), QStringLiteral("2019-06-25 23:59:58")},
         {QStringLiteral("2019-06-25T23:59:58+02:00"), QStringLiteral("2019-06-25T23:59:58+02:00")}},
        {{QStringLiteral("--from"), QStringLiteral("2019-06-26"), QStringLiteral("--to"), QStringLiteral("2019-06-26T00:10")},
         {QStringLiteral("2019-06-26T00:00:01+02:00")}},
        {{QStringLiteral("--to"), QStringLiteral("2019-06-25")},
         {QStringLiteral("2019-06-25T23:59:58+02:00"), QStringLiteral("2019-06-25T23:59:58+02:00"), QStringLiteral("2019-06-25T23:59:59+02:00"),
          QStringLiteral("2019-06-25T23:59:59+02:00")}},
        {{QStringLiteral("--from"), QStringLiteral("2019-06-27")}, {}},
    };
    for (const range_case& c : cases) {
        // Names the failing case's range in the failure message.
        SCOPED_TRACE(c.range.join(QLatin1Char(' ')).toStdString());
        const run_result r = run_xlg(QStringList{QStringLiteral("export"), dir.path(), QStringLiteral("-o"), out("range.csv")} + c.range);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const std::vector<csv_row> rows = table("range.csv");
        // Even an empty range yields the header row, so the table is never empty here.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(column(rows, 0), c.times);
    }
}

TEST_F(xlg_fixture, export_to_standard_output_and_a_bad_file_among_good_ones)
{
    // A file at the top of the directory whose first line is no log header.
    dir.put(QStringLiteral("notes.xlg"), QByteArray("no log\r\n"));
    const run_result r = run_xlg({QStringLiteral("export"), dir.path()});
    // One bad file makes the exit code 1, while the good files are still exported to standard
    // output.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("notes.xlg:1: not a measurement log"))) << r.err.toStdString();
    // Standard output is parsed directly, since no -o was given.
    const auto rows = parse_csv(r.out.toUtf8());
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 7u);
}

TEST_F(xlg_fixture, info_names_location_period_parameters_and_counts)
{
    // Süd's first-day file, holding its records with bases 20 and 21 and its two curves.
    const QString file = dir.file(sud + QStringLiteral("/20190625Or_") + sud + QStringLiteral(".xlg"));
    const run_result r = run_xlg({QStringLiteral("info"), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // first and last carry no UTC offset in info, unlike export's times.
    for (const QString& expected :
         {QStringLiteral("location:  ") + sud, QStringLiteral("period:    2019-06-25 (daily)"), QStringLiteral("OVERSPEED=3000"),
          QStringLiteral("REC1 2, REC2 1, REC3 1, comment 2, marker 0"), QStringLiteral("first:     2019-06-25T23:59:58"),
          QStringLiteral("last:      2019-06-26T00:00:01")})
        EXPECT_TRUE(r.out.contains(expected)) << expected.toStdString() << " not in\n" << r.out.toStdString();
}

TEST_F(xlg_fixture, plot_draws_a_png_or_svg_of_the_size_asked)
{
    const QString png = out("day.png");
    const QString directory = dir.file(aft);
    // --size WxH sets the PNG's pixel size exactly.
    run_result r = run_xlg({QStringLiteral("plot"), directory, QStringLiteral("-o"), png, QStringLiteral("--size"), QStringLiteral("800x300")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(800, 300));
    // The format follows the -o suffix; SVG needs no --size.
    r = run_xlg({QStringLiteral("plot"), directory, QStringLiteral("-o"), out("day.svg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(dir.get(QStringLiteral("day.svg")).contains("<svg"));
    // Two systems in one chart would mix their traces: the command line must pick one.
    r = run_xlg({QStringLiteral("plot"), dir.path(), QStringLiteral("-o"), png});
    // Exit 2, as for other command-line errors.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("plot draws one system"))) << r.err.toStdString();
    // --system counts from 1 in the order info lists the systems, so 2 is Süd.
    r = run_xlg({QStringLiteral("plot"), dir.path(), QStringLiteral("--system"), QStringLiteral("2"), QStringLiteral("-o"), out("sud.svg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(dir.get(QStringLiteral("sud.svg")).contains(sud.toUtf8())) << "the second system, as info numbers them";
}

// One command line with the exit status the tool must return and a text its output must contain.
struct usage_case {
    const char* name;
    QStringList args;
    int code;
    const char* message; // in standard output (code 0) or standard error
};

// The case's name in test output, not its bytes.
void PrintTo(const usage_case& c, std::ostream* os) { *os << c.name; }

struct usage_test : xlg_fixture, testing::WithParamInterface<usage_case> {};

TEST_P(usage_test, exit_codes)
{
    QStringList args = GetParam().args;
    for (QString& a : args) {
        // {log} becomes Aft's first-day file and {dir} the test directory.
        a.replace(QStringLiteral("{log}"), dir.file(aft + QStringLiteral("/20190625Or_") + aft + QStringLiteral(".xlg")));
        a.replace(QStringLiteral("{dir}"), dir.path());
    }
    // Written on every run so not_a_log finds a file that exists but holds no log header. The info
    // and plot cases on {dir} still count two files per system with it present, so a .txt file is
    // not taken for a log.
    dir.put(QStringLiteral("notes.txt"), QByteArray("no log\r\n"));
    const run_result r = run_xlg(args);
    EXPECT_EQ(r.code, GetParam().code) << r.err.toStdString();
    // Help and version texts go to standard output; error messages go to standard error.
    const QString& text = GetParam().code == 0 ? r.out : r.err;
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().message))) << text.toStdString();
}

// written_time_read_back gives 21:59:59Z and 23:59:59+02:00, both naming the same instant, so only
// record 11 falls in range. option_equals_value shows --name=value reads like two arguments, and a
// date-only --to covers that whole day. directory_without_logs uses a directory that exists but
// holds no .xlg files.
INSTANTIATE_TEST_SUITE_P(
    command_lines, usage_test,
    testing::Values(
        usage_case{"help", {QStringLiteral("--help")}, 0, "kestra-xlg export FILE|DIR..."},
        usage_case{"help_of_a_command", {QStringLiteral("export"), QStringLiteral("--help")}, 0, "Exit codes"},
        usage_case{"nothing", {}, 2, "no command given"},
        usage_case{"unknown_command", {QStringLiteral("frobnicate")}, 2, "unknown command \"frobnicate\""},
        usage_case{"no_file", {QStringLiteral("export")}, 2, "export needs at least one file"},
        usage_case{"unknown_option", {QStringLiteral("info"), QStringLiteral("--from"), QStringLiteral("2019-06-25"), QStringLiteral("{log}")}, 2, "unknown option \"--from\""},
        usage_case{"bad_time", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--from"), QStringLiteral("yesterday")}, 2, "--from needs a date-time"},
        usage_case{"to_before_from", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--from"), QStringLiteral("2019-06-26"), QStringLiteral("--to"), QStringLiteral("2019-06-25")}, 2, "--to is before --from"},
        usage_case{"curves_to_standard_output", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--curves")}, 2, "need -o"},
        usage_case{"plot_without_image", {QStringLiteral("plot"), QStringLiteral("{log}"), QStringLiteral("-o"), QStringLiteral("x.jpg")}, 2, "-o FILE.png"},
        usage_case{"plot_size", {QStringLiteral("plot"), QStringLiteral("{log}"), QStringLiteral("-o"), QStringLiteral("x.png"), QStringLiteral("--size"), QStringLiteral("10x10")}, 2, "--size needs"},
        usage_case{"missing_file", {QStringLiteral("info"), QStringLiteral("/nonexistent.xlg")}, 1, "/nonexistent.xlg: no such file"},
        usage_case{"not_a_log", {QStringLiteral("info"), QStringLiteral("{dir}/notes.txt")}, 1, "notes.txt:1: not a measurement log"},
        usage_case{"directory_without_logs", {QStringLiteral("export"), QStringLiteral("/proc/self/fdinfo")}, 1, "no log files"},
        usage_case{"good_log", {QStringLiteral("info"), QStringLiteral("{log}")}, 0, "REC1 2, REC2 0"},
        usage_case{"version", {QStringLiteral("--version")}, 0, "kestra-xlg " KESTRA_VERSION},
        usage_case{"help_lists_the_options", {QStringLiteral("-h")}, 0, "-o FILE"},
        usage_case{"export_to_standard_output", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("-o"), QStringLiteral("-")}, 0, "2019-06-25T23:59:58+02:00,1,\"Aft, port\",10"},
        usage_case{"option_equals_value", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--from=2019-06-25T23:59:59"), QStringLiteral("--to=2019-06-25")}, 0, "2019-06-25T23:59:59+02:00,1,\"Aft, port\",11"},
        usage_case{"written_time_read_back", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--from"), QStringLiteral("2019-06-25T21:59:59Z"), QStringLiteral("--to"), QStringLiteral("2019-06-25T23:59:59+02:00")}, 0, "2019-06-25T23:59:59+02:00,1,\"Aft, port\",11"},
        usage_case{"flag_with_a_value", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--excel=1")}, 2, "--excel takes no value"},
        usage_case{"option_equals_nothing", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("--from=")}, 2, "--from needs a date-time"},
        usage_case{"curves_beside_standard_output", {QStringLiteral("export"), QStringLiteral("{log}"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--events")}, 2, "need -o FILE"},
        usage_case{"standard_input_twice", {QStringLiteral("info"), QStringLiteral("-"), QStringLiteral("-")}, 2, "standard input (-) can be read once"},
        usage_case{"plot_of_several_systems", {QStringLiteral("plot"), QStringLiteral("{dir}"), QStringLiteral("-o"), QStringLiteral("{dir}/x.png")}, 2, "1 Aft, port (2 files), 2 S\u00FCd (2 files): --system N picks one"},
        usage_case{"plot_of_a_system_not_there", {QStringLiteral("plot"), QStringLiteral("{dir}"), QStringLiteral("--system=3"), QStringLiteral("-o"), QStringLiteral("{dir}/x.png")}, 2, "--system 3: the files hold 1 Aft, port"},
        usage_case{"info_numbers_the_systems", {QStringLiteral("info"), QStringLiteral("{dir}")}, 0, "systems: 1 Aft, port (2 files), 2 S\u00FCd (2 files)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A log piped in ("-") is read as a file would be and named "-"; a chart piped out is PNG, and
// the tool's standard error holds its own words only, even where Qt would warn about the
// session (no XDG_RUNTIME_DIR, no display).
TEST_F(xlg_fixture, standard_input_and_output_stand_in_for_files_and_no_library_warning_shows)
{
    // Aft's first-day log, fed to the tool as its standard input.
    const QString log = dir.file(aft + QStringLiteral("/20190625Or_") + aft + QStringLiteral(".xlg"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    // Without these variables Qt has no runtime directory, no display and no forced platform; the
    // tool must still draw and keep Qt's warnings out of standard error.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    auto run_piped = [&](const QStringList& args, const QString& input) {
        QProcess p;
        p.setProcessEnvironment(env);
        // Each run reads the log file through standard input.
        p.setStandardInputFile(input);
        p.start(QStringLiteral(KESTRA_XLG_PATH), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        // Standard output is kept as raw bytes so the PNG can be decoded.
        return std::tuple{p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    };
    const auto [info_code, info_out, info_err] = run_piped({QStringLiteral("info"), QStringLiteral("-")}, log);
    EXPECT_EQ(info_code, 0) << info_err.toStdString();
    // info names the piped input "-" on its first line.
    EXPECT_TRUE(info_out.startsWith("-\n")) << info_out.toStdString();
    EXPECT_TRUE(info_out.contains("REC1 2, REC2 0")) << info_out.toStdString();
    EXPECT_TRUE(info_err.isEmpty()) << info_err.toStdString();

    const auto [plot_code, png, plot_err] = run_piped({QStringLiteral("plot"), QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("-")}, log);
    EXPECT_EQ(plot_code, 0) << plot_err.toStdString();
    EXPECT_FALSE(QImage::fromData(png, "PNG").isNull());
    // The whole of standard error is this one summary line.
    EXPECT_EQ(plot_err, QStringLiteral("kestra-xlg: 2 records, 1 comments and markers of Aft, port drawn\n"));
}

} // namespace
