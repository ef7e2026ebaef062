/*
 * Decodes a received frame once its check characters match. The digits after ":" pick a handler,
 * and each handler reads fixed 1-based hex fields into the channel's record. A handler stops with
 * field_error at the first field that is missing or not hexadecimal, and the fields written before
 * that point keep their new values. Curve blocks are taken per channel and curve only in the order
 * 1 to 4, tracked by a counter that a wrong block number resets. Measurements, completed curves
 * and parameter sets also drive the log, and status words go on to the status evaluation.
 */
#include "link/frame_decoder.h"
#include "channel/curve_evaluation.h"
#include "channel/rounding.h"
#include "link/frame_fields.h"
#include "link/link_context.h"
#include "link/link_reports.h"
#include "link/status_evaluation.h"
#include "logging/channel_log.h"
#include "platform/trace.h"
#include <cstdlib>

namespace kestra {

namespace {

// Divides by ten and rounds the result. For example, 1234 gives 123.
int32_t tenth_rounded(int32_t value) { return round_to<int32_t>(static_cast<double>(value) / 10.0); }
// Thermo words are centred on 32768 and the sign is dropped. Both 33768 and 31768 give a distance
// of 1000, which becomes 100.
int32_t thermo_tenth(int32_t word) { return tenth_rounded(std::abs(word - 32768)); }

} // namespace

frame_decoder::frame_decoder(link_context& context, status_evaluation& status) : context_(context), status_(status) {}

frame_decoder::block_counts& frame_decoder::counts(int channel)
{
    // This throws for a bad index, while the public count getters return 0 instead.
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return block_counts_[static_cast<size_t>(channel)];
}

int16_t frame_decoder::thermo_block_count(int channel) const
{
    return is_channel_index(channel) ? block_counts_[static_cast<size_t>(channel)].thermo : 0;
}

int16_t frame_decoder::angular_block_count(int channel) const
{
    return is_channel_index(channel) ? block_counts_[static_cast<size_t>(channel)].angular : 0;
}

decode_result frame_decoder::decode_frame(QByteArrayView frame, int channel)
{
    if (frame.isEmpty() || frame[0] != ':')
        return decode_result::not_a_frame;
    // The check comes before anything else, so a frame that fails it does not clear the status
    // bar.
    if (!lrc_matches(frame)) {
        trace_line(QStringLiteral("LRC Error"));
        return decode_result::lrc_error;
    }
    // A frame that checks out shows the line is alive: a loss text on the status bar goes.
    context_.reports.status_bar(QString());

    // The function code reads as a decimal number up to the first non-digit.
    int function = 0;
    // At most two digits are read. ":07" gives 7, ":1x" gives 1, and a frame with no digit after
    // ":" gives 0.
    for (qsizetype i = 1; i <= 2 && i < frame.size(); ++i) {
        const char c = frame[i];
        if (c < '0' || c > '9')
            break;
        function = function * 10 + (c - '0');
    }
    switch (function) {
    // Function 0 and unknown codes count as decoded and leave the record unchanged.
    case 0: return decode_result::decoded;
    case 1: return decode_measurement(frame, channel);
    case 3: return decode_block(frame, channel, false);
    case 4: return decode_block(frame, channel, true);
    case 6: return decode_parameters(frame, channel);
    case 7: return decode_write_ack(frame);
    case 8: return decode_status(frame, channel);
    default: return decode_result::decoded;
    }
}

decode_result frame_decoder::decode_measurement(QByteArrayView frame, int channel)
{
    const frame_fields f(frame);
    sensor_channel& ch = context_.channels.at(channel);
    int32_t w = 0;
    // The length includes CR LF. Frames of 16 or fewer carry only the thermo and speed words.
    if (f.length() <= 16) {
        if (!f.hex(4, 4, w))
            return decode_result::field_error;
        ch.tsignal = thermo_tenth(w);
        if (!f.hex(8, 4, w))
            return decode_result::field_error;
        ch.speed = tenth_rounded(w);
    } else {
        int32_t w1 = 0;
        int32_t w2 = 0;
        int32_t w3 = 0;
        // Words are read where they are used, in the order of the steps.
        if (!f.hex(12, 4, w3))
            return decode_result::field_error;
        ch.test_signal = w3;
        // A marker is logged only when the value changed and lies in 0..2. Any other value leaves
        // test_signal_shown unchanged, so a later value in range is still logged.
        if (ch.test_signal_shown != ch.test_signal && ch.test_signal >= 0 && ch.test_signal <= 2) {
            static const char* const markers[] = {"Testsignal OFF", "Testsignal1 ON", "Testsignal2 ON"};
            context_.log().write_log_marker(channel, QString::fromLatin1(markers[ch.test_signal]));
            ch.test_signal_shown = ch.test_signal;
        }
        // While a test signal is active and tstsig_visible is false, the thermo value and voltage
        // keep their previous values.
        const bool thermo_valid = ch.tstsig_visible || ch.test_signal == 0;
        if (thermo_valid) {
            if (!f.hex(4, 4, w1))
                return decode_result::field_error;
            ch.tsignal = thermo_tenth(w1);
        }
        if (!f.hex(8, 4, w2))
            return decode_result::field_error;
        ch.speed = tenth_rounded(w2);
        // Optional words come by length: the voltage from 21 characters on, DC from 25 and AC from
        // 29. Each field's 4 digits must end before CR LF.
        if (f.length() > 20 && thermo_valid) {
            if (!f.hex(16, 4, w))
                return decode_result::field_error;
            // Unlike the other words, the voltage is not divided by ten.
            ch.tvoltage = std::abs(w - 32768);
        }
        if (f.length() > 24) {
            if (!f.hex(20, 4, w))
                return decode_result::field_error;
            ch.teff_dc = tenth_rounded(w);
        }
        if (f.length() > 28) {
            if (!f.hex(24, 4, w))
                return decode_result::field_error;
            ch.teff_ac = tenth_rounded(w);
        }
    }
    // Log record 1 is written only when every field read was present. A field error returns before
    // this line.
    context_.log().write_log_record(channel, 1);
    return decode_result::decoded;
}

decode_result frame_decoder::decode_block(QByteArrayView frame, int channel, bool angular)
{
    const frame_fields f(frame);
    // A block frame of 10 or fewer characters is accepted and ignored, and the counter stays as it
    // was.
    if (f.length() <= 10)
        return decode_result::decoded;
    block_counts& of_channel = counts(channel);
    int16_t& counter = angular ? of_channel.angular : of_channel.thermo;
    int32_t b = 0;
    if (!f.hex(4, 2, b))
        return decode_result::field_error;
    // An out-of-range block number is traced but does not reset the counter.
    if (b < 1 || b > 4) {
        trace_line(angular ? QStringLiteral("Indexerror winkelbeschleunigung") : QStringLiteral("Indexerror thermospannung"));
        return decode_result::decoded;
    }
    // A wrong order resets the counter to 0, so the curve restarts at block 1. With the counter at
    // 2, a block 4 resets it, and a block 3 that follows is then refused as well.
    if (b != counter + 1) {
        trace_line(angular ? QStringLiteral("blocknummerfehler winkelbeschleunigung")
                           : QStringLiteral("blocknummerfehler thermospannung"));
        counter = 0;
        return decode_result::decoded;
    }
    sensor_channel& ch = context_.channels.at(channel);
    auto& curve = angular ? ch.angular_curve : ch.thermo_curve;
    // Each block fills 64 entries of the curve, so block 3 writes entries 128 to 191. A field
    // error partway leaves the earlier entries written and the counter unchanged.
    const size_t base = static_cast<size_t>(b - 1) * 64;
    for (int i = 0; i < 64; ++i) {
        int32_t v = 0;
        if (!f.hex(6 + 4 * i, 4, v))
            return decode_result::field_error;
        curve[base + static_cast<size_t>(i)] = v;
    }
    // Block 4 completes the 256 entries: the curve is shown, then log record 4 (angular) or 3
    // (thermo) is written, and the counter returns to 0.
    if (b == 4) {
        if (angular) {
            context_.curves().disp_angular(channel);
            context_.log().write_log_record(channel, 4);
        } else {
            context_.curves().disp_thermosignal(channel);
            context_.log().write_log_record(channel, 3);
        }
        counter = 0;
    } else {
        counter = static_cast<int16_t>(b);
    }
    return decode_result::decoded;
}

decode_result frame_decoder::decode_parameters(QByteArrayView frame, int channel)
{
    const frame_fields f(frame);
    const qsizetype length = f.length();
    sensor_channel& ch = context_.channels.at(channel);
    const auto rd = [&f](int position, int width, int32_t& out) { return f.hex(position, width, out); };
    constexpr auto fail = decode_result::field_error;

    // The || chain stops at the first field that fails.
    if (!rd(4, 4, ch.ALARMLEVEL) || !rd(8, 4, ch.PREALARMLEVEL) || !rd(12, 4, ch.RATEDSPEED)
        || !rd(16, 4, ch.OVERSPEED))
        return fail;
    // The speed gauge follows at once, before a later field can end the decoding.
    context_.reports.speed_limits(channel, ch.RATEDSPEED, ch.OVERSPEED);

    if (!rd(20, 4, ch.ENGINETYPE) || !rd(24, 4, ch.NUMZYL) || !rd(28, 4, ch.CYLCONF))
        return fail;
    for (int i = 0; i < max_cylinders; ++i)
        if (!rd(32 + 2 * i, 2, ch.FIRINGORDER[static_cast<size_t>(i)]))
            return fail;
    for (int i = 0; i < max_cylinders; ++i)
        if (!rd(80 + 4 * i, 4, ch.FIRINGANGLE[static_cast<size_t>(i)]))
            return fail;
    if (!rd(176, 4, ch.IMPOFFSET))
        return fail;

    // Each optional group is taken by frame length. Its has_ flag is set before its fields are
    // read.
    if (length >= 186) {
        ch.has_test_params = true;
        if (!rd(180, 4, ch.TSTTIME) || !rd(184, 4, ch.TSTLEN))
            return fail;
    } else {
        ch.has_test_params = false;
    }

    if (length >= 192) {
        ch.has_ialarm_params = true;
        if (!rd(188, 2, ch.dig2_value) || !rd(190, 4, ch.IALARMLEVEL1) || !rd(194, 4, ch.IALARMLEVEL2)
            || !rd(198, 4, ch.IALMRPM))
            return fail;
        // The firmware text is cut off at CR LF when the frame ends early.
        ch.FWVERS = f.text(202, 10);
    } else {
        ch.has_ialarm_params = false;
    }

    if (length >= 221) {
        ch.has_ialarm_timing = true;
        if (!rd(212, 4, ch.IALARMDELAY) || !rd(216, 4, ch.IALARMLEN) || !rd(220, 4, ch.IALARMLEVEL))
            return fail;
    } else {
        ch.has_ialarm_timing = false;
    }

    if (length >= 231) {
        if (!rd(224, 4, ch.THEFF_ALM) || !rd(228, 4, ch.THEFF_CNT))
            return fail;
    } else {
        // Shorter frames get these sentinel values instead of the threshold fields.
        ch.THEFF_ALM = theff_not_supplied;
        ch.THEFF_CNT = theff_not_supplied;
    }

    if (length >= 237) {
        if (!rd(232, 4, ch.ALMINHIBIT_TIME))
            return fail;
        ch.EVASNR = f.text(236, 8);
    } else {
        ch.ALMINHIBIT_TIME = inhibit_time_not_supplied;
        ch.EVASNR = QString::fromLatin1(serial_number_not_supplied);
    }

    if (length >= 248) {
        ch.has_dc_percent = true;
        if (!rd(244, 4, ch.DCALARMPERCENT))
            return fail;
    } else {
        ch.has_dc_percent = false;
    }

    // Speed scale and unit of the log header.
    const int32_t os = ch.OVERSPEED;
    // Worked: an OVERSPEED of 1000 gives a scale of 0.1 with "RPM /10", and 2900 or more gives
    // 0.04 with "RPM /25".
    if (os < 120) {
        ch.speed_scale = 1.0;
        ch.speed_unit = QStringLiteral("RPM");
    } else if (os < 400) {
        ch.speed_scale = 0.2;
        ch.speed_unit = QStringLiteral("RPM /5");
    } else if (os < 1400) {
        ch.speed_scale = 0.1;
        ch.speed_unit = QStringLiteral("RPM /10");
    } else if (os < 2900) {
        ch.speed_scale = 0.05;
        ch.speed_unit = QStringLiteral("RPM /20");
    } else {
        ch.speed_scale = 0.04;
        ch.speed_unit = QStringLiteral("RPM /25");
    }

    // A requested log is created only here, after the speed scale and unit are set, and only once,
    // because the state then moves to log_open.
    if (ch.log_state == log_requested) {
        context_.log().createlog(channel);
        ch.log_state = log_open;
    }
    // The flag and the report are reached only when every present field was read.
    ch.params_loaded = true;
    context_.reports.parameters_decoded(channel);
    return decode_result::decoded;
}

decode_result frame_decoder::decode_write_ack(QByteArrayView frame)
{
    const frame_fields f(frame);
    int32_t result = 0;
    if (!f.hex(4, 2, result))
        return decode_result::field_error;
    // Only a result of 1 counts as OK, and every other value gives "Not OK".
    trace_line(result == 1 ? QStringLiteral("write parameter OK") : QStringLiteral("write parameter Not OK"));
    return decode_result::decoded;
}

decode_result frame_decoder::decode_status(QByteArrayView frame, int channel)
{
    const frame_fields f(frame);
    sensor_channel& ch = context_.channels.at(channel);
    ch.status_fw = f.text(4, 5);
    if (!f.hex(9, 4, ch.status_word1) || !f.hex(13, 4, ch.status_word2))
        return decode_result::field_error;
    ch.status_received = true;
    // Shorter status frames reset the mode to 1 and the inhibit state to 0, and leave
    // inhibit_remaining as it was.
    if (f.length() >= 31) {
        if (!f.hex(21, 2, ch.evaluator_mode) || !f.hex(23, 4, ch.inhibit_state) || !f.hex(27, 4, ch.inhibit_remaining))
            return decode_result::field_error;
    } else {
        ch.evaluator_mode = 1;
        ch.inhibit_state = 0;
    }
    // The status evaluation runs only after both status words were read.
    status_.handle_status(channel);
    return decode_result::decoded;
}

} // namespace kestra
