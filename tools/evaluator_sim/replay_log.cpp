#include "replay_log.h"
#include "channel/engine_geometry.h"
#include <algorithm>

namespace kestra::sim {

namespace {

// The measurement pace of an Evaluator: the k-th REC1 line of a second left k tenths into it.
constexpr double measurement_step_s = 0.1;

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
    return current;
}

std::array<int, 256> curve_of(const log_line& line)
{
    std::array<int, 256> out{};
    std::copy(line.points.begin(), line.points.end(), out.begin());
    return out;
}

} // namespace

recorded_parameters parameters_from_header(const log_header_info& h)
{
    recorded_parameters p;
    engine& e = p.eng;
    e.name = QStringLiteral("recorded");
    e.alarm_level = number(h, "ALARMLEVEL", e.alarm_level);
    e.prealarm_level = number(h, "PREALARMLEVEL", e.prealarm_level);
    e.rated_speed = number(h, "RATEDSPEED", e.rated_speed);
    e.overspeed = number(h, "OVERSPEED", e.overspeed);
    e.engine_type = number(h, "ENGINETYPE", e.engine_type);
    e.cylinders = number(h, "NUMZYL", e.cylinders);
    e.cylinder_conf = number(h, "CYLCONF", e.cylinder_conf);
    e.firing_order.fill(0);
    e.firing_angle.fill(0);
    for (qsizetype i = 0; i < h.firing_order.size() && i < 24; ++i)
        e.firing_order[static_cast<size_t>(i)] = firing_entry(h.firing_order[i]);
    for (size_t i = 0; i < h.firing_angle.size() && i < 24; ++i)
        e.firing_angle[i] = h.firing_angle[i];
    e.impulse_offset = number(h, "IMPOFFSET", e.impulse_offset);
    // An older unit sent no test signal parameters, and nothing after them.
    p.full = h.parameter(QStringLiteral("TSTTIME")).value_or(QStringLiteral("NA")) != QLatin1String("NA");
    e.test_time = number(h, "TSTTIME", e.test_time);
    e.test_length = number(h, "TSTLEN", e.test_length);
    e.impulse_level1 = number(h, "IALARMLEVEL1", e.impulse_level1);
    e.impulse_level2 = number(h, "IALARMLEVEL2", e.impulse_level2);
    e.impulse_rpm = number(h, "IALMRPM", e.impulse_rpm);
    if (const std::optional<QString> fw = h.parameter(QStringLiteral("FWVERS")))
        e.firmware = fw->toLatin1();
    e.impulse_delay = number(h, "IALARMDELAY", e.impulse_delay);
    e.impulse_length = number(h, "IALARMLEN", e.impulse_length);
    e.impulse_level = number(h, "IALARMLEVEL", e.impulse_level);
    e.teff_alarm = number(h, "THEFF_ALM", e.teff_alarm);
    e.teff_counter = number(h, "THEFF_CNT", e.teff_counter);
    e.inhibit_time = number(h, "ALMINHIBIT_TIME", e.inhibit_time);
    if (const std::optional<QString> snr = h.parameter(QStringLiteral("EVASNR")))
        e.serial_number = snr->toLatin1();
    e.dc_alarm_percent = number(h, "DCALARMPERCENT", e.dc_alarm_percent);
    return p;
}

replay_log::replay_log(const QString& path) : reader_(path)
{
    if (reader_.ok())
        params_ = parameters_from_header(reader_.header());
}

QByteArray replay_log::parameter_frame() const { return sim::parameter_frame(params_.eng, params_.full); }

std::optional<replay_step> replay_log::next()
{
    while (const log_line* line = reader_.next()) {
        if (line->kind == log_line_kind::marker) {
            test_signal_ = test_signal_of(line->text, test_signal_);
            continue;
        }
        if (line->kind == log_line_kind::comment)
            continue;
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
            const auto value = [line](int i) { return i < line->value_count ? line->values[static_cast<size_t>(i)] : 0; };
            measurement m;
            m.tsignal = value(0);
            m.speed = value(1);
            m.test_signal = test_signal_;
            m.tvoltage = value(2);
            m.teff_dc = value(3);
            m.teff_ac = value(4);
            step.frames << measurement_frame(m);
        } else {
            step.at = second_at;
            for (const QByteArray& f : block_frames(line->kind == log_line_kind::thermo_curve ? 3 : 4, curve_of(*line)))
                step.frames << f;
        }
        // A line never goes before the one above it, whatever its clock said.
        step.at = std::max(step.at, last_at_);
        last_at_ = step.at;
        ++records_;
        return step;
    }
    return std::nullopt;
}

} // namespace kestra::sim
