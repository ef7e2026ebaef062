/*
 * Builds the ASCII frames a simulated Evaluator sends and synthesizes the curve samples inside
 * them. Each frame is ':' plus a two-digit function and upper-case hex data, closed by finish with
 * two lower-case check characters and CR LF, and check_ok applies the same rule to received
 * commands. thermo_curve and angular_curve place one bell per cylinder at the crank position
 * cylinder_angles derives and add normal noise from the caller's generator, so the same seed gives
 * the same curves.
 */
#include "sim_frames.h"
#include <algorithm>
#include <cmath>

namespace kestra::sim {

namespace {

// Writes only the low width×4 bits, most significant digit first: width 4 turns 0x12345 into
// "2345", and a negative int cast to uint32_t gives its two's complement tail, -1 becoming "FFFF".
QByteArray hex_digits(uint32_t value, int width)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(width, '0');
    for (int i = width - 1; i >= 0; --i) {
        out[i] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Returns the negated byte sum modulo 256, so data plus check value sum to zero; for ":06" the
// data '0' (0x30) and '6' (0x36) add to 0x66, giving 0x9A.
uint8_t check_value(const char* data, qsizetype n)
{
    uint8_t sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(data[i]));
    return static_cast<uint8_t>(0u - sum);
}

int clamp16(double v) { return static_cast<int>(std::clamp(std::lround(v), 0L, 65535L)); }

} // namespace

QByteArray word(uint32_t value) { return hex_digits(value, 4); }
QByteArray byte2(uint32_t value) { return hex_digits(value, 2); }

// The leading ':' is left out of the sum, so ":06" becomes ":069a\r\n".
QByteArray finish(const QByteArray& body)
{
    static const char lower[] = "0123456789abcdef";
    const uint8_t v = check_value(body.constData() + 1, body.size() - 1);
    QByteArray out = body;
    out.append(lower[v >> 4]);
    out.append(lower[v & 0xF]);
    out.append("\r\n");
    return out;
}

// Rebuilds the line from all but its last four characters and compares it whole, so upper-case
// check characters fail as well as a wrong sum.
bool check_ok(const QByteArray& line)
{
    if (line.size() < 5 || line[0] != ':' || !line.endsWith("\r\n"))
        return false;
    return finish(line.left(line.size() - 4)) == line;
}

// The firing angles add up to 30 + 5 × 120 = 630, placing the six firings at 30, 150, 270, 390,
// 510 and 630 degrees.
engine inline_six()
{
    engine e;
    e.name = QStringLiteral("in-line six, four-stroke");
    e.cylinders = 6;
    e.cylinder_conf = cylconf_in_line;
    const int order[6] = {1, 5, 3, 6, 2, 4};
    for (int i = 0; i < 6; ++i) {
        e.firing_order[static_cast<size_t>(i)] = order[i];
        e.firing_angle[static_cast<size_t>(i)] = i == 0 ? 30 : 120;
    }
    e.hot_cylinder = 3;
    return e;
}

engine v_twelve()
{
    engine e;
    e.name = QStringLiteral("V12, four-stroke");
    e.cylinders = 12;
    e.cylinder_conf = cylconf_v_engine;
    // A1 B6 A5 B2 A3 B4 A6 B1 A2 B5 A4 B3: bank A entries 101.., bank B 201..
    const int order[12] = {101, 206, 105, 202, 103, 204, 106, 201, 102, 205, 104, 203};
    for (int i = 0; i < 12; ++i) {
        e.firing_order[static_cast<size_t>(i)] = order[i];
        e.firing_angle[static_cast<size_t>(i)] = i == 0 ? 30 : 60;
    }
    e.rated_speed = 1000;
    e.overspeed = 1150;
    e.hot_cylinder = 7;
    return e;
}

// Each position's angle is the running sum of firing angles up to and including it; cylinders
// absent from the order stay at 0, and a cylinder listed twice keeps the later angle.
std::array<double, 24> cylinder_angles(const engine& e)
{
    std::array<double, 24> out{};
    double angle = 0;
    for (int p = 0; p < e.cylinders && p < 24; ++p) {
        angle += e.firing_angle[static_cast<size_t>(p)];
        const int entry = e.firing_order[static_cast<size_t>(p)];
        // Placed by the simulator's own reading of the bank entries, not the station's, so that the
        // station's reading is checked against an independent one.
        int cylinder = entry;
        // A bank A entry n above bank_a_base becomes odd cylinder 2n - 1, a bank B entry n above
        // bank_b_base even cylinder 2n.
        if (e.cylinder_conf == cylconf_v_engine && entry > bank_a_base) {
            if (entry > bank_b_base)
                cylinder = 2 * (entry - bank_b_base);
            else if (entry < bank_b_base)
                cylinder = 2 * (entry - bank_a_base) - 1;
            else
                cylinder = 0; // 200 names no cylinder
        }
        if (cylinder >= 1 && cylinder <= 24)
            out[static_cast<size_t>(cylinder - 1)] = angle;
    }
    return out;
}

// Signed values ride on 32768: a thermosignal of -5.5 % becomes 32768 - 55 = 32713, "7FC9"; speed
// and Teff go in tenths.
QByteArray measurement_frame(const measurement& m)
{
    QByteArray body = ":01";
    body += word(static_cast<uint32_t>(clamp16(32768 + m.tsignal * 10)));
    body += word(static_cast<uint32_t>(clamp16(m.speed * 10)));
    body += word(static_cast<uint32_t>(m.test_signal));
    body += word(static_cast<uint32_t>(clamp16(32768 + m.tvoltage)));
    body += word(static_cast<uint32_t>(clamp16(m.teff_dc * 10)));
    body += word(static_cast<uint32_t>(clamp16(m.teff_ac * 10)));
    return finish(body);
}

// Every form carries all 24 firing-order bytes and 24 angles whatever the cylinder count, so the
// base body is 3 + 28 + 48 + 96 + 4 = 179 characters; later parts are added in enum order up to
// last, never skipping one.
QByteArray parameter_frame(const engine& e, parameter_part last)
{
    QByteArray b = ":06";
    b += word(static_cast<uint32_t>(e.alarm_level)) + word(static_cast<uint32_t>(e.prealarm_level));
    b += word(static_cast<uint32_t>(e.rated_speed)) + word(static_cast<uint32_t>(e.overspeed));
    b += word(static_cast<uint32_t>(e.engine_type)) + word(static_cast<uint32_t>(e.cylinders));
    b += word(static_cast<uint32_t>(e.cylinder_conf));
    for (int v : e.firing_order)
        b += byte2(static_cast<uint32_t>(v));
    for (int v : e.firing_angle)
        b += word(static_cast<uint32_t>(v));
    b += word(static_cast<uint32_t>(e.impulse_offset));
    const auto with = [last](parameter_part part) { return last >= part; };
    if (with(parameter_part::test_signal))
        b += word(static_cast<uint32_t>(e.test_time)) + word(static_cast<uint32_t>(e.test_length));
    if (with(parameter_part::impulse_alarm)) {
        b += byte2(static_cast<uint32_t>(e.second_display));
        b += word(static_cast<uint32_t>(e.impulse_level1)) + word(static_cast<uint32_t>(e.impulse_level2))
            + word(static_cast<uint32_t>(e.impulse_rpm));
        // Truncating leftJustified makes the text exactly 10 characters, padded with spaces or
        // cut.
        b += e.firmware.leftJustified(10, ' ', true);
    }
    if (with(parameter_part::impulse_timing))
        b += word(static_cast<uint32_t>(e.impulse_delay)) + word(static_cast<uint32_t>(e.impulse_length))
            + word(static_cast<uint32_t>(e.impulse_level));
    if (with(parameter_part::teff))
        b += word(static_cast<uint32_t>(e.teff_alarm)) + word(static_cast<uint32_t>(e.teff_counter));
    if (with(parameter_part::inhibit_serial)) {
        b += word(static_cast<uint32_t>(e.inhibit_time));
        b += e.serial_number.leftJustified(8, ' ', true);
    }
    if (with(parameter_part::dc_percent))
        b += word(static_cast<uint32_t>(e.dc_alarm_percent));
    return finish(b);
}

// The short body is ':08', five firmware characters and three words, 20 characters and 24 with the
// check; the full form adds 12, making 36.
QByteArray status_frame(const QByteArray& firmware, int word1, int word2, int mode, int inhibit_state,
                        int inhibit_remaining, bool full)
{
    QByteArray b = ":08" + firmware.leftJustified(5, ' ', true);
    b += word(static_cast<uint32_t>(word1)) + word(static_cast<uint32_t>(word2)) + "0000";
    if (full) {
        b += byte2(static_cast<uint32_t>(mode));
        b += word(static_cast<uint32_t>(inhibit_state)) + word(static_cast<uint32_t>(inhibit_remaining));
        b += "00";
    }
    return finish(b);
}

// Block b carries its number 01..04 and samples 64(b-1) onward; a sample outside 0..65535 keeps
// only its low 16 bits.
std::array<QByteArray, 4> block_frames(int function, const std::array<int, 256>& samples)
{
    std::array<QByteArray, 4> out;
    for (int b = 0; b < 4; ++b) {
        QByteArray body = ":0" + QByteArray::number(function) + byte2(static_cast<uint32_t>(b + 1));
        for (int i = 0; i < 64; ++i)
            body += word(static_cast<uint32_t>(samples[static_cast<size_t>(b * 64 + i)]));
        out[static_cast<size_t>(b)] = finish(body);
    }
    return out;
}

namespace {

// Signed distance in samples from a cylinder's index, around the cycle: -128 .. 128.
double around(double i, double at) { return std::fmod(i - at + 128.0 + 512.0, 256.0) - 128.0; }

double bell(double d, double width) { return std::exp(-d * d / (2.0 * width * width)); }

// ADC units above the offset that make 100 % of alarm, by alarm level code.
double units_per_percent(int alarm_level)
{
    // The code is clamped into 0..5; code 3 gives 1 ADC unit per percent.
    static const double table[6] = {999, 25, 50, 100, 225, 450};
    return table[std::clamp(alarm_level, 0, 5)] / 100.0;
}

} // namespace

// Between firings the signal sits at a fifth of tsignal_percent; bumps reach about 0.95 of it, or
// 1.2 for the hot cylinder. With 50 % and code 3 the floor is 479 + 10 = 489 units and the hot
// peak near 539, before noise.
std::array<int, 256> thermo_curve(const engine& e, double tsignal_percent, std::mt19937& rng)
{
    std::normal_distribution<double> noise(0.0, 1.0);
    const std::array<double, 24> angles = cylinder_angles(e);
    const double unit = units_per_percent(e.alarm_level);
    std::array<int, 256> out{};
    for (int i = 0; i < 256; ++i) {
        double percent = 0.2 * tsignal_percent;
        for (int c = 0; c < e.cylinders && c < 24; ++c) {
            const double at = angles[static_cast<size_t>(c)] * 255.0 / cycle_degrees(e.engine_type);
            const double peak = tsignal_percent * (c + 1 == e.hot_cylinder ? 1.2 : 0.95);
            // Each cylinder's bump is centred on its firing.
            percent += (peak - 0.2 * tsignal_percent) * bell(around(i, at), 3.0);
        }
        const double v = adc_offset + percent * unit + noise(rng);
        out[static_cast<size_t>(i)] = std::clamp(static_cast<int>(std::lround(v)), 0, 65535);
    }
    return out;
}

std::array<int, 256> angular_curve(const engine& e, double rpm, std::mt19937& rng)
{
    std::normal_distribution<double> noise(0.0, 0.7);
    const std::array<double, 24> angles = cylinder_angles(e);
    // At 720 rpm, 60 / (720 × 256 × 0.0000004) ≈ 814 ticks per step; rpm below 1 counts as 1,
    // where the samples pin at 65535.
    const double mean_ticks = 60.0 / (std::max(rpm, 1.0) * 256.0 * timer_tick_s);
    const double width = 256.0 / std::max(e.cylinders, 1) / 4.0;
    std::array<int, 256> out{};
    for (int i = 0; i < 256; ++i) {
        double ripple = 0;
        for (int c = 0; c < e.cylinders && c < 24; ++c) {
            const double at = angles[static_cast<size_t>(c)] * 255.0 / cycle_degrees(e.engine_type);
            // The crank runs fastest (fewest ticks per step) just after each firing.
            const double strength = c + 1 == e.hot_cylinder ? 0.7 : 1.0;
            ripple += strength * bell(around(i, at + 2.0), width);
        }
        // Ripple 1 just after a firing shortens the step by 0.65 %, ripple 0 lengthens it by 0.35
        // %, and the hot cylinder's 0.7 shortens it only 0.35 %.
        const double ticks = mean_ticks * (1.0 - 0.01 * (ripple - 0.35));
        out[static_cast<size_t>(i)] = std::clamp(static_cast<int>(std::lround(ticks + noise(rng))), 1, 65535);
    }
    return out;
}

} // namespace kestra::sim
