#include "link/evaluator_link.h"
#include "channel/curve_evaluation.h"
#include "channel/rounding.h"
#include "channel/station_globals.h"
#include "logging/channel_log.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <cstdlib>

namespace kestra {

namespace {

// Stand-ins until the measurement log and the curve evaluation are attached.
class null_channel_log final : public channel_log {
public:
    void createlog(int) override {}
    void write_log_record(int, int) override {}
    void write_log_comment(int, const QString&) override {}
    void write_log_marker(int, const QString&) override {}
    void close_log(int) override {}
};

class null_curve_evaluation final : public curve_evaluation {
public:
    void disp_thermosignal(int) override {}
    void disp_angular(int) override {}
};

null_channel_log no_log;
null_curve_evaluation no_curves;

// The fields of one frame. Positions are 1-based as the protocol counts them; a field exists
// only when all its characters lie before the closing CR LF.
class frame_fields {
public:
    explicit frame_fields(QByteArrayView frame)
        : data_(frame.data()), body_end_(frame.size() >= 2 ? frame.size() - 2 : 0) {}

    qsizetype length() const { return body_end_ + 2; }

    // An unsigned hexadecimal field of 'width' digits (either case); false when cut off or
    // not hexadecimal.
    bool hex(int position, int width, int32_t& out) const
    {
        const qsizetype start = position - 1;
        if (start < 0 || start + width > body_end_)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const unsigned char c = static_cast<unsigned char>(data_[start + i]);
            unsigned d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return false;
            v = (v << 4) | d;
        }
        out = static_cast<int32_t>(v);
        return true;
    }

    // A text field: the characters that exist before the CR LF, at most 'width'.
    QString text(int position, int width) const
    {
        const qsizetype start = position - 1;
        if (start < 0 || start >= body_end_)
            return QString();
        const qsizetype n = std::min<qsizetype>(width, body_end_ - start);
        return from_cp1252(QByteArray(data_ + start, n));
    }

private:
    const char* data_;
    qsizetype body_end_;
};

bool lrc_matches(QByteArrayView frame)
{
    // ":" + LRC + CR LF is the shortest frame that has check characters at all.
    const qsizetype n = frame.size();
    if (n < 5)
        return false;
    const uint8_t v = lrc_value(frame.sliced(1, n - 5));
    static constexpr char digits[] = "0123456789abcdef";
    return frame[n - 4] == digits[v >> 4] && frame[n - 3] == digits[v & 0x0F];
}

int32_t tenth_rounded(int32_t value) { return round_to<int32_t>(static_cast<double>(value) / 10.0); }
int32_t thermo_tenth(int32_t word) { return tenth_rounded(std::abs(word - 32768)); }

QString sensor_number(int channel) { return QString::number(channel + 1); }

} // namespace

evaluator_link::evaluator_link(sensor_channel_table& channels, station_globals& globals, station_panels& panels,
                               status_text& status, event_file& events, const clock& clk, QObject* parent)
    : QObject(parent),
      channels_(channels),
      globals_(globals),
      panels_(panels),
      status_(status),
      events_(events),
      clock_(clk),
      log_(&no_log),
      curves_(&no_curves)
{
    for (int c = 0; c < channel_count; ++c) {
        assemblers_[static_cast<size_t>(c)] = frame_assembler(c);
        QTimer& t = transmit_timers_[static_cast<size_t>(c)];
        t.setSingleShot(true);
        t.setInterval(transmit_timeout_ms);
        connect(&t, &QTimer::timeout, this, [this, c] { transmit_timeout_tick(c); });
    }
}

evaluator_link::~evaluator_link() = default;

void evaluator_link::set_channel_log(channel_log* log) { log_ = log ? log : &no_log; }
void evaluator_link::set_curve_evaluation(curve_evaluation* curves) { curves_ = curves ? curves : &no_curves; }

void evaluator_link::set_port(int channel, serial_port* port)
{
    if (is_channel_index(channel))
        ports_[static_cast<size_t>(channel)] = port;
}

evaluator_link::channel_state& evaluator_link::state(int channel)
{
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return states_[static_cast<size_t>(channel)];
}

serial_port* evaluator_link::port(int channel) const
{
    return is_channel_index(channel) ? ports_[static_cast<size_t>(channel)] : nullptr;
}

frame_assembler& evaluator_link::assembler(int channel)
{
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return assemblers_[static_cast<size_t>(channel)];
}

int16_t evaluator_link::thermo_block_count(int channel) const
{
    return is_channel_index(channel) ? states_[static_cast<size_t>(channel)].thermo_block_count : 0;
}

int16_t evaluator_link::angular_block_count(int channel) const
{
    return is_channel_index(channel) ? states_[static_cast<size_t>(channel)].angular_block_count : 0;
}

// ---------------------------------------------------------------------------------------------
// Port events, framing, connection

void evaluator_link::port_event(int channel, int code)
{
    if (!is_channel_index(channel))
        return;
    serial_port* p = port(channel);
    switch (code) {
    case serial_event::data_received: {
        if (!p)
            return;
        const QByteArray chunk = p->read_all();
        // A port opened only to send a command is not listening.
        if (state(channel).close_after_write)
            return;
        receive_chunk(channel, chunk);
        return;
    }
    case serial_event::transmit_empty:
        if (p)
            p->set_rts(false);
        if (state(channel).close_after_write)
            finish_transmission(channel);
        return;
    case 3: case 4: case 5: case 6: case 7:
        return;
    case serial_event::unknown_error:
        trace_line(serial_event_text(code) + QStringLiteral(": ") + (p ? p->error_text() : QString()));
        return;
    default:
        trace_line(serial_event_text(code));
        return;
    }
}

void evaluator_link::receive_chunk(int channel, QByteArrayView chunk)
{
    sensor_channel& ch = channels_.at(channel);
    // A read that found nothing (the line closed meanwhile) is no sign of the Evaluator.
    if (chunk.isEmpty())
        return;
    bool field_error = false;
    assembler(channel).feed(chunk, [&](const QByteArray& frame) {
        if (frame_hook_)
            frame_hook_(channel);
        if (decode_frame(frame, channel) == decode_result::field_error)
            field_error = true;
    });
    if (!ch.connected)
        mark_connected(channel);
    if (field_error)
        trace_line(QStringLiteral("mscomm: Type mismatch"));
}

void evaluator_link::mark_connected(int channel)
{
    sensor_channel& ch = channels_.at(channel);
    ch.connected = true;
    const QString text = QStringLiteral("Evaluator ") + sensor_number(channel) + QStringLiteral(" connected");
    status_.append_stamped(clock_, text);
    log_->write_log_comment(channel, QStringLiteral("Evaluator connected"));
    events_.write_event(events_.stamp(text));
    handle_status(channel);
}

void evaluator_link::watchdog_tick(int channel)
{
    sensor_channel& ch = channels_.at(channel);
    panels_.set_status_bar_text(QStringLiteral("Sensor ") + sensor_number(channel) + QStringLiteral(" not connected"));
    ch.tsignal = 0;
    ch.speed = 0;
    if (ch.connected) {
        ch.connected = false;
        handle_status(channel);
    }
    panel_model& panel = panels_.at(channel);
    panel.xy_trace1_visible = false;
    panel.xy_trace2_visible = false;
    panel.drehzahl = 0;
    panel.dig_drehzahl = 0;
    panel.digi_Thermo = 0;
    panel.t_mv = 0;
    panel.LED_Alarm = false;
    panel.LED_prealarm = false;
    panel.LED_Rdy = false;
    panels_.mark_changed(channel);
}

// ---------------------------------------------------------------------------------------------
// Frame decoder

evaluator_link::decode_result evaluator_link::decode_frame(QByteArrayView frame, int channel)
{
    if (frame.isEmpty() || frame[0] != ':')
        return decode_result::not_a_frame;
    if (!lrc_matches(frame)) {
        trace_line(QStringLiteral("LRC Error"));
        return decode_result::lrc_error;
    }
    if (!panels_.status_bar_text.isEmpty())
        panels_.set_status_bar_text(QString());

    // The function code reads as a decimal number up to the first non-digit.
    int function = 0;
    for (qsizetype i = 1; i <= 2 && i < frame.size(); ++i) {
        const char c = frame[i];
        if (c < '0' || c > '9')
            break;
        function = function * 10 + (c - '0');
    }
    switch (function) {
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

evaluator_link::decode_result evaluator_link::decode_measurement(QByteArrayView frame, int channel)
{
    const frame_fields f(frame);
    sensor_channel& ch = channels_.at(channel);
    int32_t w = 0;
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
        if (ch.test_signal_shown != ch.test_signal && ch.test_signal >= 0 && ch.test_signal <= 2) {
            static const char* const markers[] = {"Testsignal OFF", "Testsignal1 ON", "Testsignal2 ON"};
            log_->write_log_marker(channel, QString::fromLatin1(markers[ch.test_signal]));
            ch.test_signal_shown = ch.test_signal;
        }
        const bool thermo_valid = ch.tstsig_visible || ch.test_signal == 0;
        if (thermo_valid) {
            if (!f.hex(4, 4, w1))
                return decode_result::field_error;
            ch.tsignal = thermo_tenth(w1);
        }
        if (!f.hex(8, 4, w2))
            return decode_result::field_error;
        ch.speed = tenth_rounded(w2);
        if (f.length() > 20 && thermo_valid) {
            if (!f.hex(16, 4, w))
                return decode_result::field_error;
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
    log_->write_log_record(channel, 1);
    return decode_result::decoded;
}

evaluator_link::decode_result evaluator_link::decode_block(QByteArrayView frame, int channel, bool angular)
{
    const frame_fields f(frame);
    if (f.length() <= 10)
        return decode_result::decoded;
    channel_state& st = state(channel);
    int16_t& counter = angular ? st.angular_block_count : st.thermo_block_count;
    int32_t b = 0;
    if (!f.hex(4, 2, b))
        return decode_result::field_error;
    if (b < 1 || b > 4) {
        trace_line(angular ? QStringLiteral("Indexerror winkelbeschleunigung") : QStringLiteral("Indexerror thermospannung"));
        return decode_result::decoded;
    }
    if (b != counter + 1) {
        trace_line(angular ? QStringLiteral("blocknummerfehler winkelbeschleunigung")
                           : QStringLiteral("blocknummerfehler thermospannung"));
        counter = 0;
        return decode_result::decoded;
    }
    sensor_channel& ch = channels_.at(channel);
    auto& curve = angular ? ch.angular_curve : ch.thermo_curve;
    const size_t base = static_cast<size_t>(b - 1) * 64;
    for (int i = 0; i < 64; ++i) {
        int32_t v = 0;
        if (!f.hex(6 + 4 * i, 4, v))
            return decode_result::field_error;
        curve[base + static_cast<size_t>(i)] = v;
    }
    if (b == 4) {
        if (angular) {
            curves_->disp_angular(channel);
            log_->write_log_record(channel, 4);
        } else {
            curves_->disp_thermosignal(channel);
            log_->write_log_record(channel, 3);
        }
        counter = 0;
    } else {
        counter = static_cast<int16_t>(b);
    }
    return decode_result::decoded;
}

evaluator_link::decode_result evaluator_link::decode_parameters(QByteArrayView frame, int channel)
{
    const frame_fields f(frame);
    const qsizetype length = f.length();
    sensor_channel& ch = channels_.at(channel);
    const auto rd = [&f](int position, int width, int32_t& out) { return f.hex(position, width, out); };
    constexpr auto fail = decode_result::field_error;

    if (!rd(4, 4, ch.ALARMLEVEL) || !rd(8, 4, ch.PREALARMLEVEL) || !rd(12, 4, ch.RATEDSPEED)
        || !rd(16, 4, ch.OVERSPEED))
        return fail;
    // The speed gauge follows at once, before a later field can end the decoding.
    panel_model& panel = panels_.at(channel);
    if (ch.RATEDSPEED > 10)
        panel.speed_gauge.limit_rated = ch.RATEDSPEED;
    if (ch.OVERSPEED > 10)
        panel.speed_gauge.limit_overspeed = ch.OVERSPEED;
    set_speed_gauge_scale(panel.speed_gauge, ch.OVERSPEED);
    panels_.mark_changed(channel);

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
        ch.THEFF_ALM = 9999;
        ch.THEFF_CNT = 9999;
    }

    if (length >= 237) {
        if (!rd(232, 4, ch.ALMINHIBIT_TIME))
            return fail;
        ch.EVASNR = f.text(236, 8);
    } else {
        ch.ALMINHIBIT_TIME = 99999;
        ch.EVASNR = QStringLiteral("inactive");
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

    if (ch.log_state == log_requested) {
        log_->createlog(channel);
        ch.log_state = log_open;
    }
    ch.params_loaded = true;
    return decode_result::decoded;
}

evaluator_link::decode_result evaluator_link::decode_write_ack(QByteArrayView frame)
{
    const frame_fields f(frame);
    int32_t result = 0;
    if (!f.hex(4, 2, result))
        return decode_result::field_error;
    trace_line(result == 1 ? QStringLiteral("write parameter OK") : QStringLiteral("write parameter Not OK"));
    return decode_result::decoded;
}

evaluator_link::decode_result evaluator_link::decode_status(QByteArrayView frame, int channel)
{
    const frame_fields f(frame);
    sensor_channel& ch = channels_.at(channel);
    ch.status_fw = f.text(4, 5);
    if (!f.hex(9, 4, ch.status_word1) || !f.hex(13, 4, ch.status_word2))
        return decode_result::field_error;
    ch.status_received = true;
    if (f.length() >= 31) {
        if (!f.hex(21, 2, ch.evaluator_mode) || !f.hex(23, 4, ch.inhibit_state) || !f.hex(27, 4, ch.inhibit_remaining))
            return decode_result::field_error;
    } else {
        ch.evaluator_mode = 1;
        ch.inhibit_state = 0;
    }
    handle_status(channel);
    return decode_result::decoded;
}

// ---------------------------------------------------------------------------------------------
// Status evaluation

void evaluator_link::report(int channel, QLatin1StringView source, QLatin1StringView text, QLatin1StringView log_text)
{
    const QString what = QString(source) + QLatin1Char(' ') + sensor_number(channel) + QString(text);
    status_.append_stamped(clock_, what);
    if (!log_text.isEmpty())
        log_->write_log_comment(channel, QString(log_text));
    events_.write_event(events_.stamp(what));
}

namespace {

struct fault_row {
    int32_t mask;
    bool status_latches::*latch;
    const char* source;
    const char* text;
    const char* log_text; // empty: no log comment
};

// status_word2: reported once when active, cleared silently.
constexpr fault_row fault_rows[] = {
    {0x8000, &status_latches::latch_mem_overflow, "Evaluator", " Memory Overflow", "Evaluator Memory Overflow"},
    {0x4000, &status_latches::latch_crc_error, "Evaluator", " CRC Error", "Evaluator CRC Error"},
    {0x2000, &status_latches::latch_mem_timeout, "Evaluator", " Memory Timeout", "Evaluator Memory Timeout"},
    {0x1000, &status_latches::latch_mem_error, "Evaluator", " Memory Error", "Evaluator Memory Error"},
    {0x0004, &status_latches::latch_inca, "SRE", " INCA signal Error", "SRE INCA Error"},
    {0x0008, &status_latches::latch_incb, "SRE", " INCB signal Error", "SRE INCB Error"},
    {0x0010, &status_latches::latch_sync, "SRE", " Sync signal Error", "SRE SYNC Error"},
    {0x0063, &status_latches::latch_sre_not_connected, "SRE", " Not connected", ""},
    {0x0020, &status_latches::latch_test_signal, "SRE", " Test signal Error", "SRE TESTSIGNAL Error"},
};

struct alarm_row {
    int32_t mask;
    bool status_latches::*latch;
    bool on_off;
    const char* on_text;
    const char* on_log;
    const char* off_text;
    const char* off_log;
};

// status_word1, source SRE.
constexpr alarm_row alarm_rows[] = {
    {0x2000, &status_latches::latch_overspeed, true, " Overspeed Alarm ON", "SRE Overspeed Alarm ON",
     " Overspeed Alarm OFF", "SRE Overspeed Alarm OFF"},
    {0x0100, &status_latches::latch_main_error, false, " Main Error", "SRE Main error", "", ""},
    {0x0002, &status_latches::latch_main_alarm_dc, true, " Main Alarm DC ON", "SRE Main ALARM DC ON",
     " Main Alarm DC OFF", "SRE Main ALARM DC OFF"},
    {0x0001, &status_latches::latch_prealarm_dc, true, " Prealarm DC ON", "SRE Prealarm DC ON", " Prealarm DC OFF",
     "SRE Prealarm DC OFF"},
    {0x0008, &status_latches::latch_main_alarm_ac, true, " Main Alarm AC ON", "SRE Main ALARM AC ON",
     " Main Alarm AC OFF", "SRE Main ALARM AC OFF"},
    {0x0004, &status_latches::latch_prealarm_ac, true, " Prealarm AC ON", "SRE Prealarm AC ON", " Prealarm AC OFF",
     "SRE Prealarm AC OFF"},
    {0x8000, &status_latches::latch_main_alarm, true, " Main Alarm ON", "SRE Main ALARM ON", " Main Alarm OFF",
     "SRE Main ALARM OFF"},
    {0x4000, &status_latches::latch_prealarm, true, " Prealarm ON", "SRE Prealarm ON", " Prealarm OFF",
     "SRE Prealarm OFF"},
};

QLatin1StringView l1(const char* s) { return QLatin1StringView(s); }

} // namespace

void evaluator_link::handle_status(int channel)
{
    sensor_channel& ch = channels_.at(channel);
    status_latches& latches = ch.latches;
    panel_model& panel = panels_.at(channel);

    status_.cap();

    for (const fault_row& row : fault_rows) {
        const bool active = (ch.status_word2 & row.mask) == row.mask;
        bool& latch = latches.*(row.latch);
        if (active && !latch) {
            report(channel, l1(row.source), l1(row.text), l1(row.log_text));
            latch = true;
        } else if (!active) {
            latch = false;
        }
    }

    for (const alarm_row& row : alarm_rows) {
        const bool active = (ch.status_word1 & row.mask) != 0;
        bool& latch = latches.*(row.latch);
        if (active && !latch) {
            report(channel, l1("SRE"), l1(row.on_text), l1(row.on_log));
            latch = true;
        } else if (!active && latch) {
            if (row.on_off)
                report(channel, l1("SRE"), l1(row.off_text), l1(row.off_log));
            latch = false;
        }
    }

    const bool inhibit = ch.inhibit_state == 1;
    if (inhibit && !latches.latch_alarm_inhibit) {
        report(channel, l1("SRE"), l1(" Alarm Inhibit ON"), l1("SRE Alarm Inhibit ON"));
        latches.latch_alarm_inhibit = true;
    } else if (!inhibit && latches.latch_alarm_inhibit) {
        report(channel, l1("SRE"), l1(" Alarm Inhibit OFF"), l1("SRE Alarm Inhibit OFF"));
        latches.latch_alarm_inhibit = false;
    }

    if ((ch.status_word1 & 0x0080) == 0) {
        panel.LED_Alarm = false;
        globals_.alarm_latched[channel] = false;
    } else {
        panel.LED_Alarm = true;
        if (!globals_.alarm_latched[channel]) {
            if (!globals_.alarm_window_open)
                emit alarm_window_requested();
            emit alarm_line_shown(channel);
            const QString place = ch.location.left(25);
            if (ch.status_word1 & 0x0008)
                emit alarm_line_caption_changed(channel, place + QStringLiteral("  Mainalarm AC"));
            if (ch.status_word1 & 0x0002)
                emit alarm_line_caption_changed(channel, place + QStringLiteral("  Mainalarm DC"));
            globals_.alarm_latched[channel] = true;
        }
    }

    panel.LED_prealarm = (ch.status_word1 & 0x0040) != 0;
    panel.LED_Rdy = (ch.status_word1 & 0x0020) != 0;

    if (!ch.connected)
        report(channel, l1("Evaluator"), l1(" not connected"), l1("Evaluator not connected"));

    emit status_caret_to_end();

    if (!inhibit) {
        panel.Lbl_alm1_visible = true;
        panel.lbl_alm2_visible = true;
        panel.Lbl_alminhibit_visible = false;
        panel.Lbl_inhtime_visible = false;
    } else {
        panel.Lbl_alm1_visible = false;
        panel.lbl_alm2_visible = false;
        panel.Lbl_alminhibit_visible = true;
        panel.Lbl_inhtime_visible = true;
        panel.Lbl_inhtime_caption = QString::number(ch.inhibit_remaining);
    }
    panels_.mark_changed(channel);
}

// ---------------------------------------------------------------------------------------------
// Commands

void evaluator_link::send_command(QByteArrayView command, int channel)
{
    const QByteArray line = command_line(command);
    trace_line(QStringLiteral("TX: ") + QString::fromLatin1(line));
    serial_port* p = port(channel);
    if (!p) {
        trace_line(QStringLiteral("TX: sensor ") + QString::number(channel + 1) + QStringLiteral(" has no serial port"));
        return;
    }
    if (p->is_open()) {
        p->write_text(line);
        return;
    }
    const int port_number = globals_.com_ports[channel];
    if (p->open(port_number, globals_.serial_settings) != 0) {
        trace_line(QStringLiteral("TX: sensor ") + sensor_number(channel) + QStringLiteral(": COM")
                   + QString::number(port_number) + QStringLiteral(" cannot be opened, nothing sent"));
        return;
    }
    // Closing right after the write would drop the bytes still queued: close once they are out.
    state(channel).close_after_write = true;
    transmit_timers_[static_cast<size_t>(channel)].start();
    p->write_text(line);
}

void evaluator_link::send_parameters(int channel, const parameter_fields& fields)
{
    send_command(parameter_command(fields), channel);
}

void evaluator_link::finish_transmission(int channel)
{
    state(channel).close_after_write = false;
    transmit_timers_[static_cast<size_t>(channel)].stop();
    if (serial_port* p = port(channel))
        p->close();
}

void evaluator_link::transmit_timeout_tick(int channel)
{
    if (!state(channel).close_after_write)
        return;
    trace_line(QStringLiteral("TX: sensor ") + sensor_number(channel) + QStringLiteral(": not sent within ")
               + QString::number(transmit_timeout_ms) + QStringLiteral(" ms, port closed"));
    finish_transmission(channel);
}

void evaluator_link::cancel_pending_close(int channel)
{
    state(channel).close_after_write = false;
    transmit_timers_[static_cast<size_t>(channel)].stop();
}

bool evaluator_link::close_pending(int channel) const
{
    return is_channel_index(channel) && states_[static_cast<size_t>(channel)].close_after_write;
}

} // namespace kestra
