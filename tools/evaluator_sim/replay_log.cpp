/*
 * Turns a measurement log back into Evaluator frames. parameters_from_header rebuilds the engine
 * from the header. It decides how far the parameter frame reaches from which header elements
 * exist, and names every value left at the simulator's default. replay_log parses the header on
 * construction and reads one step ahead, so has_records() can answer before playback starts.
 * read_step tracks the test signal from markers and skips comments and short REC1 lines. It stamps
 * each record with its time from the first record, spreading the lines of one second 0.1 s apart
 * and never letting time go back.
 */
#include "replay_log.h"
#include "channel/engine_geometry.h"
#include "channel/sensor_channel.h"
#include <algorithm>

namespace kestra::sim {

namespace {

// The measurement pace of an Evaluator: the k-th REC1 line of a second left k tenths into it.
constexpr double measurement_step_s = 0.1;

// The fallback is returned when the tag is missing or its text is not an integer, so "abc" keeps
// the fallback.
int number(const log_header_info& h, const char* tag, int fallback)
{
    const std::optional<QString> text = h.parameter(QString::fromLatin1(tag));
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? value : fallback;
}

// "3", "A1", "B6": the firing order entry the caption was written from.
int firing_entry(const QString& caption)
{
    // "A3" gives bank_a_base + 3, "B6" gives bank_b_base + 6 and a plain "3" gives 3; a
    // non-numeric rest gives toInt's 0.
    if (caption.startsWith(QLatin1Char('A')))
        return bank_a_base + caption.mid(1).toInt();
    if (caption.startsWith(QLatin1Char('B')))
        return bank_b_base + caption.mid(1).toInt();
    return caption.toInt();
}

int test_signal_of(const QString& marker, int current)
{
    if (marker == QLatin1String("Testsignal OFF"))
        return 0;
    if (marker == QLatin1String("Testsignal1 ON"))
        return 1;
    if (marker == QLatin1String("Testsignal2 ON"))
        return 2;
    // Any other marker text leaves the test signal as it was.
    return current;
}

std::array<int, 256> curve_of(const log_line& line)
{
    std::array<int, 256> out{};
    // Points past those the line holds stay 0 in the 256-entry curve.
    std::copy(line.points.begin(), line.points.end(), out.begin());
    return out;
}

} // namespace

recorded_parameters parameters_from_header(const log_header_info& h)
{
    recorded_parameters p;
    engine& e = p.eng;
    e.name = QStringLiteral("recorded");
    const auto has = [&h](const char* tag) { return h.parameter(QString::fromLatin1(tag)).has_value(); };
    // A value the frame must carry: the header's, or the simulator's, named.
    const auto take = [&](const char* tag, int& target) {
        // A tag that is present but not an integer keeps the simulator's value without being named
        // in defaults.
        if (has(tag))
            target = number(h, tag, target);
        else
            p.defaults << QString::fromLatin1(tag);
    };
    take("ALARMLEVEL", e.alarm_level);
    take("PREALARMLEVEL", e.prealarm_level);
    take("RATEDSPEED", e.rated_speed);
    take("OVERSPEED", e.overspeed);
    take("ENGINETYPE", e.engine_type);
    take("NUMZYL", e.cylinders);
    take("CYLCONF", e.cylinder_conf);
    // Zero-filling leaves every slot past the header's own entries at 0.
    e.firing_order.fill(0);
    e.firing_angle.fill(0);
    if (!has("FIRINGORDER"))
        p.defaults << QStringLiteral("FIRINGORDER");
    if (!has("FIRINGANGLE"))
        p.defaults << QStringLiteral("FIRINGANGLE");
    // At most 24 firing order and angle entries fit the engine's arrays; any further ones are
    // dropped.
    for (qsizetype i = 0; i < h.firing_order.size() && i < 24; ++i)
        e.firing_order[static_cast<size_t>(i)] = firing_entry(h.firing_order[i]);
    for (size_t i = 0; i < h.firing_angle.size() && i < 24; ++i)
        e.firing_angle[i] = h.firing_angle[i];
    // The header holds IMPOFFSET only with the impulse alarm timing, the frame always.
    const bool timing = has("IALARMDELAY");
    if (timing)
        e.impulse_offset = number(h, "IMPOFFSET", e.impulse_offset);

    // How far the recorded frame went, from the last part the header holds.
    const bool test_signal = h.parameter(QStringLiteral("TSTTIME")).value_or(QStringLiteral("NA")) != QLatin1String("NA");
    const bool impulse_alarm = has("IALARMLEVEL1");
    const bool teff = has("THEFF_ALM") || has("THEFF_CNT");
    const std::optional<QString> serial = h.parameter(QStringLiteral("EVASNR"));
    const bool inhibit_serial = has("ALMINHIBIT_TIME") || (serial && *serial != QLatin1String(serial_number_not_supplied));
    const bool dc_percent = has("DCALARMPERCENT");
    // The furthest part present wins. A header with DCALARMPERCENT but without the impulse alarm
    // tags still reaches dc_percent, and the earlier parts then take simulator values, named
    // through take.
    p.last = dc_percent       ? parameter_part::dc_percent
        : inhibit_serial      ? parameter_part::inhibit_serial
        : teff                ? parameter_part::teff
        : timing              ? parameter_part::impulse_timing
        : impulse_alarm       ? parameter_part::impulse_alarm
        : test_signal         ? parameter_part::test_signal
                              : parameter_part::base;
    // This relies on parameter_part enumerators being ordered as the parts appear in the frame.
    const auto sent = [&p](parameter_part part) { return p.last >= part; };
    p.full = sent(parameter_part::test_signal);
    if (!timing)
        p.defaults << QStringLiteral("IMPOFFSET");
    // When the frame reaches the test signal part but TSTTIME is missing or "NA", both test values
    // are named as defaults.
    if (sent(parameter_part::test_signal) && test_signal) {
        e.test_time = number(h, "TSTTIME", e.test_time);
        e.test_length = number(h, "TSTLEN", e.test_length);
    } else if (sent(parameter_part::test_signal)) {
        p.defaults << QStringLiteral("TSTTIME") << QStringLiteral("TSTLEN");
    }
    const std::optional<QString> fw = h.parameter(QStringLiteral("FWVERS"));
    if (sent(parameter_part::impulse_alarm)) {
        // The second display's choice is no header element.
        p.defaults << QStringLiteral("second display");
        take("IALARMLEVEL1", e.impulse_level1);
        take("IALARMLEVEL2", e.impulse_level2);
        take("IALMRPM", e.impulse_rpm);
        // FWVERS lands in the parameter frame only with the impulse alarm tags present; without
        // them it is the status frame's firmware below.
        if (fw && impulse_alarm)
            e.firmware = fw->toLatin1();
        else
            p.defaults << QStringLiteral("FWVERS");
    }
    // Without the impulse alarm parameters FWVERS is the status frame's firmware text.
    if (fw && !impulse_alarm)
        p.status_firmware = fw->toLatin1();
    else
        p.defaults << QStringLiteral("status firmware");
    if (sent(parameter_part::impulse_timing)) {
        take("IALARMDELAY", e.impulse_delay);
        take("IALARMLEN", e.impulse_length);
        take("IALARMLEVEL", e.impulse_level);
    }
    if (sent(parameter_part::teff)) {
        // The Evaluator's own mark for a Teff parameter it does not supply.
        e.teff_alarm = has("THEFF_ALM") ? number(h, "THEFF_ALM", e.teff_alarm) : theff_not_supplied;
        e.teff_counter = has("THEFF_CNT") ? number(h, "THEFF_CNT", e.teff_counter) : theff_not_supplied;
    }
    if (sent(parameter_part::inhibit_serial)) {
        // Its mark for a missing inhibit time does not fit the frame's four digits.
        take("ALMINHIBIT_TIME", e.inhibit_time);
        if (serial)
            e.serial_number = serial->toLatin1();
        else
            p.defaults << QStringLiteral("EVASNR");
    }
    // dc_percent is the last part only when DCALARMPERCENT is present, so the lookup here finds
    // the tag.
    if (sent(parameter_part::dc_percent))
        e.dc_alarm_percent = number(h, "DCALARMPERCENT", e.dc_alarm_percent);
    return p;
}

replay_log::replay_log(const QString& path) : reader_(path)
{
    if (!reader_.ok())
        return;
    // The header is parsed only when the reader opened; otherwise params_ keeps its defaults and
    // ok() reports the failure.
    params_ = parameters_from_header(reader_.header());
    // Reading one step ahead lets has_records() tell an empty log before playback; that read
    // already counts one record.
    first_step_ = read_step();
}

QByteArray replay_log::parameter_frame() const { return sim::parameter_frame(params_.eng, params_.last); }

QString replay_log::defaults_note() const
{
    if (params_.defaults.isEmpty())
        return {};
    return QStringLiteral("%1: the log does not hold %2; the frames carry the simulator's values for them")
        .arg(name(), params_.defaults.join(QStringLiteral(", ")));
}

QString replay_log::summary() const
{
    return QStringLiteral("%1 records, %2 short REC1 lines left out, %3 unreadable lines")
        .arg(records_)
        .arg(short_records_)
        .arg(unreadable());
}

std::optional<replay_step> replay_log::next()
{
    if (first_step_) {
        // The step read ahead is handed out once; later calls read from the log.
        std::optional<replay_step> step = std::move(first_step_);
        first_step_.reset();
        return step;
    }
    return read_step();
}

std::optional<replay_step> replay_log::read_step()
{
    // Markers, comments and short REC1 lines are consumed in this loop until a record or the end
    // of the log.
    while (const log_line* line = reader_.next()) {
        if (line->kind == log_line_kind::marker) {
            test_signal_ = test_signal_of(line->text, test_signal_);
            continue;
        }
        if (line->kind == log_line_kind::comment)
            continue;
        // A measurement frame holds all five values: the missing ones would be made up.
        if (line->kind == log_line_kind::linear && line->value_count < log_linear_values) {
            // A short line is only counted; it neither starts a second nor moves the clock.
            ++short_records_;
            continue;
        }
        // The first record, not any marker before it, is time 0.
        if (!first_)
            first_ = line->at;
        if (line->at != second_) {
            second_ = line->at;
            in_second_ = 0;
        }
        replay_step step;
        const double second_at = static_cast<double>((line->at - *first_).count());
        if (line->kind == log_line_kind::linear) {
            step.at = second_at + measurement_step_s * std::min(in_second_++, 9);
            const auto value = [line](int i) { return line->values[static_cast<size_t>(i)]; };
            measurement m;
            m.tsignal = value(0);
            m.speed = value(1);
            m.test_signal = test_signal_;
            m.tvoltage = value(2);
            m.teff_dc = value(3);
            m.teff_ac = value(4);
            step.frames << measurement_frame(m);
        } else {
            // A curve line sits at its second's start, and the max below then lifts it to the
            // previous step's time, for example 12.2 after REC1 lines of that second.
            step.at = second_at;
            for (const QByteArray& f : block_frames(line->kind == log_line_kind::thermo_curve ? 3 : 4, curve_of(*line)))
                step.frames << f;
        }
        // A line never goes before the one above it, whatever its clock said.
        step.at = std::max(step.at, last_at_);
        // The time is kept so the next step can be held at or after it.
        last_at_ = step.at;
        ++records_;
        return step;
    }
    return std::nullopt;
}

} // namespace kestra::sim
