/*
 * Drives evaluator_link's frame decoder through link_fixture and checks what each kind of frame
 * leaves behind. That covers channel values, curve arrays, block counters, speed gauge settings,
 * status bar text, trace lines and log calls. A frame must start with a colon and pass the
 * lower-case LRC check; the function code then selects measurement, curve block, parameter, write
 * acknowledgement or status handling. The local helpers build frames from hex words, and
 * frame_of_length from the fixture builds frames of a chosen total length to probe the
 * length-dependent fields.
 */
#include "link_fixture.h"

using namespace kestra;
using namespace kestra::test;
using result = evaluator_link::decode_result;

namespace {

// The default w4 of 32768 makes tvoltage 0 unless a test passes another value.
QByteArray measurement(int w1, int w2, int w3 = 0, int w4 = 32768, int w5 = 0, int w6 = 0)
{
    return frame(":01" + hex4(w1) + hex4(w2) + hex4(w3) + hex4(w4) + hex4(w5) + hex4(w6));
}

// The block number is two hex digits after the function code. The values count up from
// first_value, so each curve slot shows which block and position it came from.
QByteArray block(int function, int b, int first_value, int values = 64)
{
    QByteArray body = ":0" + QByteArray::number(function) + hex2(b);
    for (int i = 0; i < values; ++i)
        body += hex4(first_value + i);
    return frame(body);
}

// Positions 1..247 of a complete parameter set: a six-cylinder four-stroke engine.
QByteArray parameter_body(int overspeed = 828, int rated = 720)
{
    // Firing order 1-5-3-6-2-4 fills the first six of the 24 two-digit entries; cylinders 2 to 6
    // get a firing angle of 120, and all others 0.
    static const int order[6] = {1, 5, 3, 6, 2, 4};
    // Word order as the decoder stores it: ALARMLEVEL, PREALARMLEVEL, RATEDSPEED, OVERSPEED,
    // ENGINETYPE, NUMZYL, CYLCONF.
    QByteArray b = ":06" + hex4(3) + hex4(70) + hex4(rated) + hex4(overspeed) + hex4(4) + hex4(6) + hex4(4);
    for (int i = 0; i < 24; ++i)
        b += hex2(i < 6 ? order[i] : 0);
    for (int i = 0; i < 24; ++i)
        b += hex4(i > 0 && i < 6 ? 120 : 0);
    b += hex4(12) + hex4(30) + hex4(5);                     // IMPOFFSET, TSTTIME, TSTLEN
    b += hex2(0x42) + hex4(80) + hex4(120) + hex4(300);     // dig2_value, IALARMLEVEL1/2, IALMRPM
    b += "FW 1.23.45";                                      // FWVERS
    b += hex4(10) + hex4(20) + hex4(150);                   // IALARMDELAY, IALARMLEN, IALARMLEVEL
    b += hex4(200) + hex4(3);                               // THEFF_ALM, THEFF_CNT
    b += hex4(60) + "SN123456" + hex4(50);                  // ALMINHIBIT_TIME, EVASNR, DCALARMPERCENT
    return b;
}

} // namespace

// ---- common steps -------------------------------------------------------------------------------

TEST_F(link_fixture, a_wrong_lrc_is_traced_and_changes_nothing)
{
    panels.status_bar_text = QStringLiteral("Sensor 2 not connected");
    QByteArray f = measurement(33268, 7200);
    // Swaps the second LRC digit between '0' and '1', which changes it whatever it was.
    f[f.size() - 3] = f[f.size() - 3] == '0' ? '1' : '0';
    EXPECT_EQ(decode(f), result::lrc_error);
    EXPECT_EQ(trace.lines, QStringList{QStringLiteral("LRC Error")});
    EXPECT_EQ(ch().tsignal, 0);
    EXPECT_TRUE(log.calls.isEmpty());
    // A rejected frame leaves the status bar alone, unlike every accepted one.
    EXPECT_EQ(panels.status_bar_text, QStringLiteral("Sensor 2 not connected"));
}

TEST_F(link_fixture, an_upper_case_lrc_is_rejected_while_data_digits_may_be_either_case)
{
    // Find a measurement whose LRC has a letter.
    QByteArray f;
    // Searches measurement words until the LRC contains a letter, so that upper-casing it yields a
    // different frame.
    for (int w = 33000; w < 33100; ++w) {
        f = measurement(w, 7200);
        const QByteArray lrc = f.mid(f.size() - 4, 2);
        if (lrc != lrc.toUpper())
            break;
    }
    QByteArray upper = f;
    upper[upper.size() - 4] = QChar::toUpper(upper[upper.size() - 4]);
    upper[upper.size() - 3] = QChar::toUpper(upper[upper.size() - 3]);
    ASSERT_NE(upper, f);
    EXPECT_EQ(decode(upper), result::lrc_error);
    EXPECT_EQ(ch().speed, 0);

    // 0x814A is 33098, which is 330 away from 32768 and gives tsignal 33; 0x1C20 is 7200, giving
    // speed 720.
    EXPECT_EQ(decode(frame(":01814a1c20" + QByteArray(16, '0'))), result::decoded);
    EXPECT_EQ(ch().tsignal, 33);
    EXPECT_EQ(ch().speed, 720);
}

TEST_F(link_fixture, a_frame_without_colon_is_ignored_silently)
{
    // Bytes without a leading colon are not a frame: no LRC check and no trace.
    EXPECT_EQ(decode("01800072\r\n"), result::not_a_frame);
    EXPECT_EQ(decode(""), result::not_a_frame);
    EXPECT_TRUE(trace.lines.isEmpty());
}

TEST_F(link_fixture, frames_too_short_for_an_lrc_fail_the_check)
{
    // With fewer than two characters after the colon there is no LRC to read, so the check fails.
    EXPECT_EQ(decode(":\r\n"), result::lrc_error);
    EXPECT_EQ(decode(":0\r\n"), result::lrc_error);
    // ":" + LRC + CR LF: an empty sum gives 00, and the function code reads as 0.
    EXPECT_EQ(decode(":00\r\n"), result::decoded);
}

TEST_F(link_fixture, every_good_frame_clears_the_status_bar)
{
    // Accepted frames of any function code, including codes with nothing to store, empty the
    // status bar; none of these writes a log.
    for (const QByteArray& body : {QByteArray(":00"), QByteArray(":0A"), QByteArray(":80"), QByteArray(":05"), QByteArray(":02")}) {
        panels.status_bar_text = QStringLiteral("Sensor 1 not connected");
        EXPECT_EQ(decode(frame(body + "1234")), result::decoded) << body.constData();
        EXPECT_TRUE(panels.status_bar_text.isEmpty()) << body.constData();
    }
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST_F(link_fixture, the_function_code_reads_as_decimal_up_to_the_first_non_digit)
{
    // "1A" is 1: a measurement frame (short form).
    EXPECT_EQ(decode(frame(":1A" + hex4(33268) + hex4(7200))), result::decoded);
    // 33268 is 500 away from 32768, giving tsignal 50.
    EXPECT_EQ(ch().tsignal, 50);
    EXPECT_EQ(ch().speed, 720);
    // "0A" is 0: accepted, nothing stored.
    ch().speed = 5;
    EXPECT_EQ(decode(frame(":0A" + hex4(33268) + hex4(7200))), result::decoded);
    EXPECT_EQ(ch().speed, 5);
}

// ---- measurement frame --------------------------------------------------------------------------

namespace {
// tsignal is the distance of w1 from 32768 divided by 10, and speed is w2 divided by 10; both are
// rounded half to even.
struct rounding_case {
    int w1;
    int expected_tsignal;
    int w2;
    int expected_speed;
};
class measurement_rounding : public link_fixture, public ::testing::WithParamInterface<rounding_case> {};
} // namespace

TEST_P(measurement_rounding, rounds_halves_to_even)
{
    const rounding_case c = GetParam();
    EXPECT_EQ(decode(measurement(c.w1, c.w2)), result::decoded);
    EXPECT_EQ(ch().tsignal, c.expected_tsignal);
    EXPECT_EQ(ch().speed, c.expected_speed);
    // The short form rounds the same way.
    ch().tsignal = -1;
    EXPECT_EQ(decode(frame(":01" + hex4(c.w1) + hex4(c.w2))), result::decoded);
    EXPECT_EQ(ch().tsignal, c.expected_tsignal);
}

// Worked halves: w1 32753 is 15 away, and 1.5 rounds to 2; 32793 is 25 away, and 2.5 rounds to 2.
// For w2, 7215 gives 721.5, which rounds to 722, and 65535 gives 6553.5, which rounds to 6554. The
// extremes 0 and 65535 show the distance is taken in either direction.
INSTANTIATE_TEST_SUITE_P(cases, measurement_rounding,
                         ::testing::Values(rounding_case{32768, 0, 7200, 720}, rounding_case{32763, 0, 7205, 720},
                                           rounding_case{32773, 0, 7215, 722}, rounding_case{32753, 2, 5, 0},
                                           rounding_case{32783, 2, 15, 2}, rounding_case{32793, 2, 25, 2},
                                           rounding_case{0, 3277, 65535, 6554}, rounding_case{65535, 3277, 0, 0}));

TEST_F(link_fixture, a_long_measurement_frame_stores_all_five_values_then_asks_for_the_record)
{
    // w1 33221 is 453 away, giving 45; teff_dc 455 and teff_ac 125 round the same way, 45.5 to 46
    // and 12.5 to 12. A long frame ends with a log record of kind 1 for channel 0.
    EXPECT_EQ(decode(measurement(33221, 7213, 0, 33018, 455, 125)), result::decoded);
    EXPECT_EQ(ch().tsignal, 45);
    EXPECT_EQ(ch().speed, 721);
    EXPECT_EQ(ch().tvoltage, 250);
    EXPECT_EQ(ch().teff_dc, 46);
    EXPECT_EQ(ch().teff_ac, 12);
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("record 0 1")});
    // tvoltage is the absolute distance from 32768, not divided.
    decode(measurement(33221, 7213, 0, 32000));
    EXPECT_EQ(ch().tvoltage, 768);
}

namespace {
struct length_case {
    int length;
    bool tvoltage;
    bool teff_dc;
    bool teff_ac;
};
class measurement_length : public link_fixture, public ::testing::WithParamInterface<length_case> {};
} // namespace

TEST_P(measurement_length, later_words_need_a_longer_frame)
{
    const length_case c = GetParam();
    ch().tvoltage = -1;
    ch().teff_dc = -1;
    ch().teff_ac = -1;
    const QByteArray body = ":01" + hex4(33268) + hex4(7200) + hex4(0) + hex4(33000) + hex4(300) + hex4(400);
    decode(frame_of_length(body, c.length));
    EXPECT_EQ(ch().tvoltage != -1, c.tvoltage);
    EXPECT_EQ(ch().teff_dc != -1, c.teff_dc);
    EXPECT_EQ(ch().teff_ac != -1, c.teff_ac);
    EXPECT_EQ(ch().speed, 720);
}

// The thresholds step by four characters, one word each: tvoltage from 23, teff_dc from 27,
// teff_ac from 31. Speed is stored at every length shown.
INSTANTIATE_TEST_SUITE_P(cases, measurement_length,
                         ::testing::Values(length_case{17, false, false, false}, length_case{20, false, false, false},
                                           length_case{23, true, false, false}, length_case{24, true, false, false},
                                           length_case{27, true, true, false}, length_case{28, true, true, false},
                                           length_case{31, true, true, true}));

TEST_F(link_fixture, test_signal_markers_are_written_on_changes_only)
{
    // Known states are 0, 1 and 2; only a change between them writes a marker, which is logged
    // before that frame's record.
    decode(measurement(33268, 7200, 0, 33000));            // test_signal_shown starts at 0: no marker
    decode(measurement(33568, 7300, 1, 33500, 100, 200));  // test signal 1
    EXPECT_EQ(ch().tsignal, 50);                           // kept while the test signal runs
    // While the signal runs and tstsig_visible is off, tvoltage is not the plain distance of w4
    // from 32768 (732); that distance returns once the state is back at 0.
    EXPECT_EQ(ch().tvoltage, 232);
    EXPECT_EQ(ch().speed, 730);
    EXPECT_EQ(ch().teff_dc, 10);
    EXPECT_EQ(ch().teff_ac, 20);
    decode(measurement(33568, 7300, 1, 33500));            // same state: no marker
    decode(measurement(33568, 7300, 2, 33500));
    decode(measurement(33568, 7300, 7, 33500));            // unknown state: no marker, shown unchanged
    // State 7 is stored in test_signal, but test_signal_shown stays at 2, so no marker is written.
    EXPECT_EQ(ch().test_signal_shown, 2);
    EXPECT_EQ(ch().test_signal, 7);
    EXPECT_EQ(ch().tsignal, 50);
    decode(measurement(33568, 7300, 0, 33500));
    // Back at state 0 the OFF marker is written, and tsignal and tvoltage follow w1 and w4 again.
    EXPECT_EQ(ch().tsignal, 80);
    EXPECT_EQ(ch().tvoltage, 732);
    // Each long frame logs one record, and a marker sits just before the record of the frame that
    // changed the state.
    EXPECT_EQ(log.calls, (QStringList{"record 0 1", "marker 0 Testsignal1 ON", "record 0 1", "record 0 1",
                                      "marker 0 Testsignal2 ON", "record 0 1", "record 0 1",
                                      "marker 0 Testsignal OFF", "record 0 1"}));
}

TEST_F(link_fixture, with_tstsig_visible_the_thermosignal_follows_the_test_signal)
{
    // With tstsig_visible set, both values follow the frame even while the test signal runs.
    ch().tstsig_visible = true;
    decode(measurement(33568, 7300, 1, 33500));
    EXPECT_EQ(ch().tsignal, 80);
    EXPECT_EQ(ch().tvoltage, 732);
}

TEST_F(link_fixture, a_field_that_is_not_hexadecimal_ends_the_decoding_there)
{
    ch().speed = 99;
    // "7G00" fails as hex at w2. tsignal from w1 is already stored, speed keeps 99, and no record
    // is logged because decoding stopped.
    EXPECT_EQ(decode(frame(":01" + hex4(33268) + "7G00")), result::field_error);
    EXPECT_EQ(ch().tsignal, 50);   // stored before the bad field
    EXPECT_EQ(ch().speed, 99);
    EXPECT_TRUE(log.calls.isEmpty());
    // A space inside a word also fails as a non-hex field.
    EXPECT_EQ(decode(frame(":01 12345678")), result::field_error);
}

// ---- curve blocks -------------------------------------------------------------------------------

TEST_F(link_fixture, four_thermo_blocks_fill_the_curve_then_evaluate_then_log)
{
    // Block b's 64 values land from (b-1)*64: block 2 starts at 64 and block 4 ends at 255, so
    // slot 256 is never touched.
    for (int b = 1; b <= 4; ++b)
        EXPECT_EQ(decode(block(3, b, 1000 * b)), result::decoded);
    EXPECT_EQ(ch().thermo_curve[0], 1000);
    EXPECT_EQ(ch().thermo_curve[63], 1063);
    EXPECT_EQ(ch().thermo_curve[64], 2000);
    EXPECT_EQ(ch().thermo_curve[255], 4063);
    EXPECT_EQ(ch().thermo_curve[256], 0);
    // Only the fourth block triggers evaluation, a log record of kind 3 and the reset of the
    // counter to 0.
    EXPECT_EQ(curves.calls, QStringList{"disp_thermosignal 0"});
    EXPECT_EQ(log.calls, QStringList{"record 0 3"});
    EXPECT_EQ(link.thermo_block_count(0), 0);
    EXPECT_TRUE(trace.lines.isEmpty());
}

TEST_F(link_fixture, four_angular_blocks_go_to_the_angular_curve)
{
    for (int b = 1; b <= 4; ++b)
        decode(block(4, b, 800), 1);
    EXPECT_EQ(ch(1).angular_curve[192], 800);
    EXPECT_EQ(ch(1).thermo_curve[192], 0);
    EXPECT_EQ(curves.calls, QStringList{"disp_angular 1"});
    EXPECT_EQ(log.calls, QStringList{"record 1 4"});
}

namespace {
// The blocks are decoded in order. evaluations counts curve evaluation calls, final_counter is the
// block counter afterwards, and traces lists the trace lines.
struct sequence_case {
    const char* name;
    int function;
    std::vector<int> blocks;
    int evaluations;
    int final_counter;
    QStringList traces;
};
class block_sequence : public link_fixture, public ::testing::WithParamInterface<sequence_case> {};
} // namespace

TEST_P(block_sequence, only_the_next_block_is_taken)
{
    const sequence_case& c = GetParam();
    for (int b : c.blocks)
        decode(block(c.function, b, 500));
    EXPECT_EQ(curves.calls.size(), c.evaluations);
    EXPECT_EQ(c.function == 3 ? link.thermo_block_count(0) : link.angular_block_count(0), c.final_counter);
    EXPECT_EQ(trace.lines, c.traces);
}

// An in-range block number that is not the next one resets the counter to 0 and traces
// blocknummerfehler. A number outside 1..4 traces Indexerror and keeps the counter, so index_5
// still completes with blocks 3 and 4. In repeated_1 the second block 1 resets the counter and the
// third starts again.
INSTANTIATE_TEST_SUITE_P(
    cases, block_sequence,
    ::testing::Values(
        sequence_case{"in_order", 3, {1, 2, 3, 4}, 1, 0, {}},
        sequence_case{"gap_resets", 3, {1, 2, 4}, 0, 0, {"blocknummerfehler thermospannung"}},
        sequence_case{"gap_then_restart", 3, {1, 2, 4, 1, 2, 3, 4}, 1, 0, {"blocknummerfehler thermospannung"}},
        sequence_case{"block_2_first", 3, {2}, 0, 0, {"blocknummerfehler thermospannung"}},
        sequence_case{"repeated_1", 3, {1, 1, 1}, 0, 1, {"blocknummerfehler thermospannung"}},
        sequence_case{"index_0", 3, {1, 0}, 0, 1, {"Indexerror thermospannung"}},
        sequence_case{"index_5", 3, {1, 2, 5, 3, 4}, 1, 0, {"Indexerror thermospannung"}},
        sequence_case{"angular_gap", 4, {1, 3}, 0, 0, {"blocknummerfehler winkelbeschleunigung"}},
        sequence_case{"angular_index", 4, {255}, 0, 0, {"Indexerror winkelbeschleunigung"}},
        sequence_case{"partial", 4, {1, 2, 3}, 0, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Thermo and angular counters are kept separately for each function and each channel.
TEST_F(link_fixture, the_two_block_counters_are_independent)
{
    decode(block(3, 1, 0));
    decode(block(4, 1, 0));
    decode(block(3, 2, 0));
    EXPECT_EQ(link.thermo_block_count(0), 2);
    EXPECT_EQ(link.angular_block_count(0), 1);
    EXPECT_EQ(link.thermo_block_count(1), 0);
}

TEST_F(link_fixture, a_cut_off_block_keeps_the_values_before_the_cut_and_the_counter)
{
    decode(block(3, 1, 0));
    // With only ten values sent, the values before the failing word are stored and field_error is
    // returned, without advancing the counter.
    EXPECT_EQ(decode(block(3, 2, 7000, 10)), result::field_error);
    EXPECT_EQ(ch().thermo_curve[64], 7000);
    EXPECT_EQ(ch().thermo_curve[72], 7008);   // the 11th value would reach into the CR LF
    EXPECT_EQ(ch().thermo_curve[74], 0);
    EXPECT_EQ(link.thermo_block_count(0), 1);
    // Frames of 10 characters or fewer are ignored.
    EXPECT_EQ(decode(frame_of_length(":0302", 10)), result::decoded);
    EXPECT_EQ(link.thermo_block_count(0), 1);
}

// ---- parameter frame ----------------------------------------------------------------------------

TEST_F(link_fixture, a_complete_parameter_set_is_stored_and_creates_the_requested_log)
{
    // log_requested makes a complete parameter set create the log and set log_state to log_open.
    ch().log_state = log_requested;
    EXPECT_EQ(decode(frame(parameter_body())), result::decoded);
    const sensor_channel& c = ch();
    EXPECT_EQ(c.ALARMLEVEL, 3);
    EXPECT_EQ(c.PREALARMLEVEL, 70);
    EXPECT_EQ(c.RATEDSPEED, 720);
    EXPECT_EQ(c.OVERSPEED, 828);
    EXPECT_EQ(c.ENGINETYPE, 4);
    EXPECT_EQ(c.NUMZYL, 6);
    EXPECT_EQ(c.CYLCONF, 4);
    // FIRINGORDER is indexed from 0: [1] is the second entry, 5, and [6] the first unused one.
    EXPECT_EQ(c.FIRINGORDER[1], 5);
    EXPECT_EQ(c.FIRINGORDER[6], 0);
    EXPECT_EQ(c.FIRINGANGLE[0], 0);
    EXPECT_EQ(c.FIRINGANGLE[5], 120);
    EXPECT_EQ(c.IMPOFFSET, 12);
    EXPECT_EQ(c.TSTTIME, 30);
    EXPECT_EQ(c.TSTLEN, 5);
    EXPECT_EQ(c.dig2_value, 0x42);
    EXPECT_EQ(c.IALARMLEVEL1, 80);
    EXPECT_EQ(c.IALARMLEVEL2, 120);
    EXPECT_EQ(c.IALMRPM, 300);
    EXPECT_EQ(c.FWVERS, QStringLiteral("FW 1.23.45"));
    EXPECT_EQ(c.IALARMDELAY, 10);
    EXPECT_EQ(c.IALARMLEN, 20);
    EXPECT_EQ(c.IALARMLEVEL, 150);
    EXPECT_EQ(c.THEFF_ALM, 200);
    EXPECT_EQ(c.THEFF_CNT, 3);
    EXPECT_EQ(c.ALMINHIBIT_TIME, 60);
    EXPECT_EQ(c.EVASNR, QStringLiteral("SN123456"));
    EXPECT_EQ(c.DCALARMPERCENT, 50);
    EXPECT_TRUE(c.has_test_params && c.has_ialarm_params && c.has_ialarm_timing && c.has_dc_percent);
    // Overspeed 828 falls in the 400 to 1399 band, giving speed_scale 0.1 and unit RPM /10.
    EXPECT_DOUBLE_EQ(c.speed_scale, 0.1);
    EXPECT_EQ(c.speed_unit, QStringLiteral("RPM /10"));
    EXPECT_EQ(c.log_state, log_open);
    EXPECT_TRUE(c.params_loaded);
    EXPECT_EQ(log.calls, QStringList{"createlog 0"});
    // A second set with the log open creates nothing.
    decode(frame(parameter_body()));
    EXPECT_EQ(log.calls.size(), 1);
}

TEST_F(link_fixture, a_parameter_set_without_a_requested_log_creates_none)
{
    decode(frame(parameter_body()));
    EXPECT_EQ(ch().log_state, log_none);
    EXPECT_TRUE(log.calls.isEmpty());
}

namespace {
// One row per frame length: the expected result, which optional groups are flagged, and the
// trailing fields to check.
struct threshold_case {
    int length;
    result outcome;
    bool test_params;
    bool ialarm_params;
    bool ialarm_timing;
    bool dc_percent;
    int theff_cnt;        // -1: as received
    int alminhibit_time;  // -1: as received (partly from the LRC), not checked
    const char* evasnr;   // nullptr: as received or unchanged
};
class parameter_length : public link_fixture, public ::testing::WithParamInterface<threshold_case> {};
} // namespace

TEST_P(parameter_length, groups_follow_the_frame_length)
{
    const threshold_case& c = GetParam();
    // The -1 starts make unchanged fields visible; the defaults 9999, 99999 and inactive appear
    // only when the frame ended before those fields.
    ch().THEFF_CNT = -1;
    ch().ALMINHIBIT_TIME = -1;
    ch().log_state = log_requested;
    EXPECT_EQ(decode(frame_of_length(parameter_body(), c.length)), c.outcome);
    EXPECT_EQ(ch().has_test_params, c.test_params);
    EXPECT_EQ(ch().has_ialarm_params, c.ialarm_params);
    EXPECT_EQ(ch().has_ialarm_timing, c.ialarm_timing);
    EXPECT_EQ(ch().has_dc_percent, c.dc_percent);
    if (c.theff_cnt != -1) {
        EXPECT_EQ(ch().THEFF_CNT, c.theff_cnt);
    }
    if (c.alminhibit_time != -1) {
        EXPECT_EQ(ch().ALMINHIBIT_TIME, c.alminhibit_time);
    }
    if (c.evasnr) {
        EXPECT_EQ(ch().EVASNR, QString::fromLatin1(c.evasnr));
    }
    // The later steps run only when the decoding completed.
    const bool complete = c.outcome == result::decoded;
    EXPECT_EQ(ch().params_loaded, complete);
    EXPECT_EQ(ch().log_state, complete ? log_open : log_requested);
    // The speed gauge was set as soon as OVERSPEED was read.
    EXPECT_EQ(panels.at(0).speed_gauge.limit_overspeed, 828);
}

// A length that reaches into a group sets its flag even when the group's words do not fit, which
// then gives field_error (186, 192, 221, 231, 248). Lengths up to 185 carry no optional group and
// get the defaults. At 237 EVASNR comes out empty, and at 248 the cut DC percent group leaves the
// earlier fields stored.
INSTANTIATE_TEST_SUITE_P(
    cases, parameter_length,
    ::testing::Values(
        // length, outcome, test, ialarm, timing, dc, THEFF_CNT, ALMINHIBIT_TIME, EVASNR
        threshold_case{183, result::decoded, false, false, false, false, 9999, 99999, "inactive"},
        threshold_case{185, result::decoded, false, false, false, false, 9999, 99999, "inactive"},
        threshold_case{186, result::field_error, true, false, false, false, -1, -1, nullptr},
        threshold_case{191, result::decoded, true, false, false, false, 9999, 99999, "inactive"},
        threshold_case{192, result::field_error, true, true, false, false, -1, -1, nullptr},
        threshold_case{220, result::decoded, true, true, false, false, 9999, 99999, "inactive"},
        threshold_case{221, result::field_error, true, true, true, false, -1, -1, nullptr},
        threshold_case{230, result::decoded, true, true, true, false, 9999, 99999, "inactive"},
        threshold_case{231, result::field_error, true, true, true, false, -1, -1, nullptr},
        threshold_case{236, result::decoded, true, true, true, false, 3, 99999, "inactive"},
        threshold_case{237, result::decoded, true, true, true, false, 3, -1, ""},
        threshold_case{247, result::decoded, true, true, true, false, 3, 60, "SN123456"},
        threshold_case{248, result::field_error, true, true, true, true, 3, 60, "SN123456"},
        threshold_case{251, result::decoded, true, true, true, true, 3, 60, "SN123456"}),
    [](const auto& info) { return "length_" + std::to_string(info.param.length); });

TEST_F(link_fixture, a_cut_off_parameter_frame_keeps_the_gauge_it_already_set)
{
    // Cut at 30 characters, the gauge already shows overspeed 1500 (scale 3000, 7 ticks) and rated
    // 1200. params_loaded and the speed unit change only after a complete set.
    EXPECT_EQ(decode(frame_of_length(parameter_body(1500, 1200), 30)), result::field_error);
    EXPECT_EQ(panels.at(0).speed_gauge.scale_max, 3000);
    EXPECT_EQ(panels.at(0).speed_gauge.major_ticks, 7);
    EXPECT_EQ(panels.at(0).speed_gauge.limit_rated, 1200);
    EXPECT_EQ(panels.at(0).speed_gauge.limit_overspeed, 1500);
    EXPECT_TRUE(panels.at(0).changed);
    EXPECT_FALSE(ch().params_loaded);
    EXPECT_EQ(ch().speed_unit, QStringLiteral("RPM"));
}

namespace {
struct scale_case {
    int overspeed;
    int scale_max;
    int ticks;
    double speed_scale;
    const char* unit;
};
class speed_scales : public link_fixture, public ::testing::WithParamInterface<scale_case> {};
} // namespace

TEST_P(speed_scales, follow_the_overspeed_limit)
{
    const scale_case& c = GetParam();
    decode(frame(parameter_body(c.overspeed)));
    EXPECT_EQ(panels.at(0).speed_gauge.scale_max, c.scale_max);
    EXPECT_EQ(panels.at(0).speed_gauge.major_ticks, c.ticks);
    EXPECT_DOUBLE_EQ(ch().speed_scale, c.speed_scale);
    EXPECT_EQ(ch().speed_unit, QString::fromLatin1(c.unit));
}

// Scale bands by overspeed: below 120 the scale is 120, 120-299 gives 300, 300-699 gives 700,
// 700-1399 gives 1400, 1400-2899 gives 3000, and from 2900 it is 4000. speed_scale uses other
// edges: 1.0 below 120, 0.2 up to 399, 0.1 up to 1399, 0.05 up to 2899, then 0.04.
INSTANTIATE_TEST_SUITE_P(cases, speed_scales,
                         ::testing::Values(scale_case{0, 120, 13, 1.0, "RPM"}, scale_case{119, 120, 13, 1.0, "RPM"},
                                           scale_case{120, 300, 11, 0.2, "RPM /5"},
                                           scale_case{299, 300, 11, 0.2, "RPM /5"},
                                           scale_case{300, 700, 8, 0.2, "RPM /5"},
                                           scale_case{399, 700, 8, 0.2, "RPM /5"},
                                           scale_case{400, 700, 8, 0.1, "RPM /10"},
                                           scale_case{699, 700, 8, 0.1, "RPM /10"},
                                           scale_case{700, 1400, 9, 0.1, "RPM /10"},
                                           scale_case{1399, 1400, 9, 0.1, "RPM /10"},
                                           scale_case{1400, 3000, 7, 0.05, "RPM /20"},
                                           scale_case{2899, 3000, 7, 0.05, "RPM /20"},
                                           scale_case{2900, 4000, 9, 0.04, "RPM /25"},
                                           scale_case{65535, 4000, 9, 0.04, "RPM /25"}));

TEST_F(link_fixture, limit_markers_are_set_only_from_values_above_10)
{
    panels.at(0).speed_gauge.limit_rated = 111;
    panels.at(0).speed_gauge.limit_overspeed = 222;
    // Values of 10 leave both limit markers alone; 11 sets both.
    decode(frame(parameter_body(10, 10)));
    EXPECT_EQ(panels.at(0).speed_gauge.limit_rated, 111);
    EXPECT_EQ(panels.at(0).speed_gauge.limit_overspeed, 222);
    decode(frame(parameter_body(11, 11)));
    EXPECT_EQ(panels.at(0).speed_gauge.limit_rated, 11);
    EXPECT_EQ(panels.at(0).speed_gauge.limit_overspeed, 11);
}

TEST_F(link_fixture, out_of_range_parameters_are_stored_as_received)
{
    QByteArray body = parameter_body();
    // Offsets count from the colon: ALARMLEVEL starts at 3 after ":06", and NUMZYL is the sixth
    // word at 3 + 5*4 = 23.
    body.replace(3, 4, hex4(9));          // ALARMLEVEL 9
    body.replace(23, 4, hex4(40));        // NUMZYL 40
    decode(frame(body));
    EXPECT_EQ(ch().ALARMLEVEL, 9);
    EXPECT_EQ(ch().NUMZYL, 40);
    EXPECT_TRUE(ch().params_loaded);
}

// ---- write acknowledgement and status -----------------------------------------------------------

TEST_F(link_fixture, the_write_acknowledgement_only_traces)
{
    // Only 01 traces OK; 00 and any other value trace Not OK.
    decode(frame(":0701"));
    decode(frame(":0700"));
    decode(frame(":0702"));
    EXPECT_EQ(trace.lines, (QStringList{"write parameter OK", "write parameter Not OK", "write parameter Not OK"}));
}

TEST_F(link_fixture, a_full_status_frame_stores_every_field_and_evaluates)
{
    // The fields are firmware text V2.31, two status words, 0000 and 00, inhibit state 1,
    // remaining time 42 and a final 00; this full length gives evaluator_mode 0.
    EXPECT_EQ(decode(frame(":08V2.31" + hex4(0x0020) + hex4(0x0004) + "0000" + "00" + hex4(1) + hex4(42) + "00")),
              result::decoded);
    EXPECT_EQ(ch().status_fw, QStringLiteral("V2.31"));
    EXPECT_EQ(ch().status_word1, 0x20);
    EXPECT_EQ(ch().status_word2, 4);
    EXPECT_TRUE(ch().status_received);
    EXPECT_EQ(ch().evaluator_mode, 0);
    EXPECT_EQ(ch().inhibit_state, 1);
    EXPECT_EQ(ch().inhibit_remaining, 42);
    // Evaluating the status words sets LED_Rdy on the panel and latch_inca on the channel.
    EXPECT_TRUE(panels.at(0).LED_Rdy);
    EXPECT_TRUE(ch().latches.latch_inca);
}

TEST_F(link_fixture, a_status_frame_of_30_characters_is_a_standard_evaluator)
{
    // The test starts from a running inhibit, so the cleared state and the kept remaining time
    // both show.
    ch().inhibit_remaining = 17;
    ch().inhibit_state = 1;
    const QByteArray body = ":08V2.31" + hex4(0x0020) + hex4(0) + "0000" + "00" + hex4(1) + hex4(42) + "00";
    // A 30-character frame ends before the inhibit fields, giving evaluator_mode 1 and a cleared
    // inhibit_state while inhibit_remaining is untouched.
    EXPECT_EQ(decode(frame_of_length(body, 30)), result::decoded);
    EXPECT_EQ(ch().evaluator_mode, 1);
    EXPECT_EQ(ch().inhibit_state, 0);
    EXPECT_EQ(ch().inhibit_remaining, 17);
    EXPECT_TRUE(panels.at(0).LED_Rdy);
    // 31 characters read the last three fields; the remaining time then runs into the CR LF.
    EXPECT_EQ(decode(frame_of_length(body, 31)), result::field_error);
    // Reaching those fields sets evaluator_mode to 0 and stores inhibit_state 1 before the
    // remaining-time field fails.
    EXPECT_EQ(ch().evaluator_mode, 0);
    EXPECT_EQ(ch().inhibit_state, 1);
    EXPECT_EQ(ch().inhibit_remaining, 17);
}
