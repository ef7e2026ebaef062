// Playing a measurement log back: the parameter set rebuilt from a header is the frame the
// Evaluator sent, and each body line gives the frames that wrote it, at its recorded moment.
#include "link/link_fixture.h"
#include "logging/log_header.h"
#include "logging/log_lines.h"
#include "platform/text_codec.h"
#include "replay_log.h"
#include "support/temp_workdir.h"

using namespace kestra;
using namespace kestra::test;

namespace {

// One row of the parameterised round trip: the engine whose frame is sent and the last part that
// frame includes. The test compares parts with >=, so it relies on the enum's order running from
// base through dc_percent.
struct parameter_case {
    const char* name;
    sim::engine eng;
    sim::parameter_part last; // where the Evaluator's frame ended
};

// Lets gtest print a failing case by its name rather than by the bytes of the struct.
void PrintTo(const parameter_case& c, std::ostream* os) { *os << c.name; }

// Starts from the V12 engine and sets each field listed to a chosen value, firmware and serial
// number included. The cases that cut the frame short all use this engine, so the fields that come
// back through the header show in the frame comparison.
sim::engine unusual()
{
    sim::engine e = sim::v_twelve();
    e.alarm_level = 5;
    e.impulse_offset = 7;
    e.test_time = 30;
    e.test_length = 12;
    e.impulse_level1 = 81;
    e.impulse_level2 = 121;
    e.impulse_rpm = 301;
    e.firmware = "2.40.0001 ";
    e.impulse_delay = 6;
    e.impulse_length = 11;
    e.impulse_level = 151;
    e.teff_alarm = 90;
    e.teff_counter = 4;
    e.inhibit_time = 45;
    e.serial_number = "EV123456";
    e.dc_alarm_percent = 95;
    return e;
}

using part = sim::parameter_part;
const parameter_case parameter_cases[] = {
    {"in-line six", sim::inline_six(), part::dc_percent},
    {"V12", sim::v_twelve(), part::dc_percent},
    {"older unit, short frame", sim::inline_six(), part::base},
    {"every field off its default", unusual(), part::dc_percent},
    // Each length of frame an Evaluator of some age sent: the replay's ends where it did.
    {"up to the test signal", unusual(), part::test_signal},
    {"up to the impulse alarm", unusual(), part::impulse_alarm},
    {"up to the impulse timing", unusual(), part::impulse_timing},
    {"up to Teff", unusual(), part::teff},
    {"up to inhibit time and serial number", unusual(), part::inhibit_serial},
};

// Used by both the parameterised test and the plain TEST_F tests below. log_after first decodes a
// frame into the channel through link_fixture. It then writes the header the station builds from
// that channel, followed by the given body, and dir holds the file that the replay reads.
struct header_round_trip : link_fixture, ::testing::WithParamInterface<parameter_case> {
    // The log the station starts for the channel once the frame is decoded, read back.
    QByteArray log_after(const QByteArray& frame, const QByteArray& body = {})
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. If decoding fails, the header is still written from whatever the channel
        // holds, and the later comparisons fail as well.
        EXPECT_EQ(decode(frame), evaluator_link::decode_result::decoded);
        log_header_context context;
        // A fixed log name and creation time keep the header the same on every run.
        context.log_name = QStringLiteral("20190625Or_Engine 1.xlg");
        context.created = QDateTime(QDate(2019, 6, 25), QTime(14, 0));
        QByteArray out;
        // Each header line is encoded as cp1252 and ended with CRLF, the same line ending the
        // bodies use.
        for (const QString& line : log_header_lines(ch(), context))
            out += to_cp1252(line) + crlf;
        return out + body;
    }
    temp_workdir dir;
};

} // namespace

TEST_P(header_round_trip, the_parameter_set_rebuilt_from_the_header_is_the_one_the_evaluator_sent)
{
    const QByteArray sent = sim::parameter_frame(GetParam().eng, GetParam().last);
    dir.put(QStringLiteral("log.xlg"), log_after(sent, "<REC1> 14:00:00 1 2 3 4 5 </REC1>\r\n"));
    sim::replay_log replay(dir.file(QStringLiteral("log.xlg")));
    ASSERT_TRUE(replay.ok()) << replay.error().toStdString();
    // full is expected exactly for frames reaching test_signal or beyond.
    EXPECT_EQ(replay.parameters().full, GetParam().last >= part::test_signal);
    // The header holds the impulse offset only with the impulse alarm timing.
    sim::engine expected = GetParam().eng;
    // The impulse offset travels only with the impulse timing part. For a frame that ends sooner,
    // the expected frame carries the value of a default-constructed engine, which is the
    // simulator's own.
    const bool offset_recorded = GetParam().last >= part::impulse_timing;
    if (!offset_recorded)
        expected.impulse_offset = sim::engine{}.impulse_offset;
    EXPECT_EQ(replay.parameter_frame(), sim::parameter_frame(expected, GetParam().last));
    // The defaults note names IMPOFFSET exactly when the header could not supply it.
    EXPECT_EQ(replay.defaults_note().contains(QStringLiteral("IMPOFFSET")), !offset_recorded) << replay.defaults_note().toStdString();
    // Only what no header holds is the simulator's, and the replay says so.
    const QString note = replay.defaults_note();
    // These four fields are checked in every row, however short the frame: the note must never
    // claim them as simulator defaults.
    EXPECT_FALSE(note.contains(QStringLiteral("ALARMLEVEL")) || note.contains(QStringLiteral("THEFF"))
                 || note.contains(QStringLiteral("TSTTIME")) || note.contains(QStringLiteral("FWVERS")))
        << note.toStdString();
}

INSTANTIATE_TEST_SUITE_P(engines, header_round_trip, ::testing::ValuesIn(parameter_cases));

TEST_F(header_round_trip, body_lines_become_their_frames_at_their_moment_in_the_log_order)
{
    // The curve values run from 479 up to 734, one per slot, so each slot's value is distinct.
    std::array<int, 256> curve{};
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = 479 + static_cast<int>(i);
    QByteArray curve_line = "<REC2> 14:00:01 ";
    for (int v : curve)
        curve_line += QByteArray::number(v) + ' ';
    curve_line += " </REC2>\r\n";
    // Body lines come in log order. The two REC1 lines of 14:00:00 become steps at 0.0 and 0.1, so
    // a second record within the same second comes a tenth later. The REC1 lines carry five
    // numbers each. The test_signal field of 1 in the later frames comes from the Testsignal1 ON
    // marker, and it stays 1 through 14:00:04 because no OFF marker follows. The short 14:00:03
    // line yields no step.
    const QByteArray body = "<!-- 14:00:00 Log Started -->\r\n"
                            "<REC1> 14:00:00 41 720 250 37 12 </REC1>\r\n"
                            "<REC1> 14:00:00 42 721 252 38 13 </REC1>\r\n"
                            "<#-- 14:00:01 Testsignal1 ON -->\r\n"
                            "<REC1> 14:00:01 43 722 254 39 14 </REC1>\r\n"
        + curve_line + "<REC1> 14:00:03 44 700 </REC1>\r\n<REC1> 14:00:04 45 701 255 40 15 </REC1>\r\n";
    dir.put(QStringLiteral("log.xlg"), log_after(sim::parameter_frame(sim::inline_six(), true), body));
    sim::replay_log replay(dir.file(QStringLiteral("log.xlg")));
    ASSERT_TRUE(replay.ok()) << replay.error().toStdString();

    const auto measurement = [](double tsignal, double speed, int test_signal, int tvoltage, double dc, double ac) {
        sim::measurement m{tsignal, speed, test_signal, tvoltage, dc, ac};
        return sim::measurement_frame(m);
    };
    struct expected_step {
        double at;
        QByteArrayList frames;
    };
    QByteArrayList blocks;
    // The frames the REC2 curve line must turn into. All of them are expected as the frames of a
    // single step.
    for (const QByteArray& f : sim::block_frames(3, curve))
        blocks << f;
    const expected_step expected[] = {
        {0.0, {measurement(41, 720, 0, 250, 37, 12)}},
        {0.1, {measurement(42, 721, 0, 252, 38, 13)}},
        {1.0, {measurement(43, 722, 1, 254, 39, 14)}},
        // A curve written after a record of its second does not go before it.
        {1.0, blocks},
        // The short line is left out, not filled with zeros.
        {4.0, {measurement(45, 701, 1, 255, 40, 15)}},
    };
    // Each next() must yield one step in the order given. ASSERT stops the loop at the first
    // missing step, so a short replay fails there rather than reading past it.
    for (const expected_step& e : expected) {
        const std::optional<sim::replay_step> step = replay.next();
        ASSERT_TRUE(step.has_value());
        EXPECT_DOUBLE_EQ(step->at, e.at);
        EXPECT_EQ(step->frames, e.frames) << e.at;
    }
    EXPECT_FALSE(replay.next().has_value());
    // Five records: four complete REC1 lines plus the REC2 curve. The short REC1 line counts only
    // as short. The Log Started comment and the marker count neither as records nor as unreadable
    // lines.
    EXPECT_EQ(replay.records(), 5);
    EXPECT_EQ(replay.short_records(), 1);
    EXPECT_EQ(replay.summary(), QStringLiteral("5 records, 1 short REC1 lines left out, 0 unreadable lines"));
}

TEST_F(header_round_trip, teff_the_header_lacks_goes_out_as_not_supplied_and_gaps_are_named_once)
{
    sim::engine e = unusual();
    e.teff_alarm = theff_not_supplied;
    e.teff_counter = theff_not_supplied;
    QByteArray log = log_after(sim::parameter_frame(e, part::dc_percent), "<REC1> 14:00:00 1 2 3 4 5 </REC1>\r\n");
    EXPECT_FALSE(log.contains("THEFF"));
    // A header whose inhibit time was lost: the frame must still carry one.
    const qsizetype at = log.indexOf("        <ALMINHIBIT_TIME>");
    log.remove(at, log.indexOf('\n', at) - at + 1);
    dir.put(QStringLiteral("log.xlg"), log);
    sim::replay_log replay(dir.file(QStringLiteral("log.xlg")));
    ASSERT_TRUE(replay.ok()) << replay.error().toStdString();
    // With the line gone, the rebuilt frame must carry the inhibit time of a default engine.
    e.inhibit_time = sim::engine{}.inhibit_time;
    EXPECT_EQ(replay.parameter_frame(), sim::parameter_frame(e, part::dc_percent));
    // Each gap in the header is named once, in one note that is prefixed by the log's path.
    EXPECT_EQ(replay.defaults_note(), dir.file(QStringLiteral("log.xlg"))
                                          + QStringLiteral(": the log does not hold second display, status firmware, "
                                                           "ALMINHIBIT_TIME; the frames carry the simulator's values for them"));
}

TEST_F(header_round_trip, a_log_without_a_readable_record_has_nothing_to_replay_and_counts_its_lines)
{
    // "garbage" and the REC1 line holding "x" are the two unreadable lines. "1 2" is the one short
    // REC1 line. The Log Started comment is neither.
    dir.put(QStringLiteral("log.xlg"), log_after(sim::parameter_frame(sim::inline_six(), true),
                                                 "garbage\r\n<REC1> 14:00:00 1 2 </REC1>\r\n<REC1> 14:00:01 x </REC1>\r\n"
                                                 "<!-- 14:00:02 Log Started -->\r\n"));
    sim::replay_log replay(dir.file(QStringLiteral("log.xlg")));
    // A header that reads correctly keeps ok() true even when the body gives nothing to replay.
    ASSERT_TRUE(replay.ok()) << replay.error().toStdString();
    EXPECT_FALSE(replay.has_records());
    EXPECT_EQ(replay.unreadable(), 2);
    EXPECT_EQ(replay.short_records(), 1);
    ASSERT_EQ(replay.unreadable_lines().size(), 2u);
    // Each unreadable line's message begins with the file name followed by a colon.
    EXPECT_TRUE(replay.unreadable_lines()[0].message().contains(QStringLiteral("log.xlg:"))) << replay.unreadable_lines()[0].message().toStdString();
    EXPECT_FALSE(replay.next().has_value());
}

TEST(replay_log, a_file_that_is_no_log_names_itself_in_the_error)
{
    temp_workdir dir;
    // A file with no log header: ok() is false, the error names the file, and next() yields
    // nothing.
    dir.put(QStringLiteral("notes.xlg"), "shopping list\r\n");
    sim::replay_log replay(dir.file(QStringLiteral("notes.xlg")));
    EXPECT_FALSE(replay.ok());
    EXPECT_TRUE(replay.error().contains(QStringLiteral("notes.xlg"))) << replay.error().toStdString();
    EXPECT_FALSE(replay.next().has_value());
}
