#pragma once
#include "channel/engine_geometry.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <random>

// The frames a simulated Evaluator sends. They are built here on their own (check characters
// included) rather than with the station's helpers, so the station's decoder is checked by an
// independent writer of the protocol; only the engine codes and the cycle length are shared.
namespace kestra::sim {

// "HHHH" / "HH", upper case, leading zeros; the Evaluator writes its data digits this way.
QByteArray word(uint32_t value);
QByteArray byte2(uint32_t value);
// body (":" + function + data) + check characters (lower case) + CR LF.
QByteArray finish(const QByteArray& body);
// True when a received line ":...ll\r\n" carries correct check characters.
bool check_ok(const QByteArray& line);

struct engine {
    QString name;
    int engine_type = enginetype_four_stroke;
    int cylinders = 6;
    int cylinder_conf = cylconf_in_line;
    std::array<int, 24> firing_order{};
    std::array<int, 24> firing_angle{};   // degrees from the previous firing (first: from TDC mark)
    int rated_speed = 720;
    int overspeed = 828;
    int alarm_level = 3;          // code 0..5: 3 means 100 ADC units are 100 % of alarm
    int prealarm_level = 70;
    int inhibit_time = 60;        // seconds
    QByteArray serial_number = "EV000000";
    int hot_cylinder = 3;         // the one that runs warmer than the others
    // The rest of the full parameter set, as a recorded Evaluator may have had it.
    int impulse_offset = 0;
    int test_time = 24;           // test signal time and length
    int test_length = 10;
    int second_display = 3;       // what the second digital display shows
    int impulse_level1 = 80;      // impulse alarm levels 1, 2 and their speed
    int impulse_level2 = 120;
    int impulse_rpm = 300;
    QByteArray firmware = "2.31.0007 ";
    int impulse_delay = 5;        // impulse alarm delay, length, level
    int impulse_length = 10;
    int impulse_level = 150;
    int teff_alarm = 100;         // Teff alarm and counter
    int teff_counter = 3;
    int dc_alarm_percent = 100;
};

engine inline_six();
engine v_twelve();

// Crank angle of each cylinder (index cylinder - 1), as the station derives it.
std::array<double, 24> cylinder_angles(const engine& e);

struct measurement {
    double tsignal = 0;    // % of alarm level
    double speed = 0;      // rpm
    int test_signal = 0;
    int tvoltage = 0;      // "mV x50"
    double teff_dc = 0;
    double teff_ac = 0;
};

QByteArray measurement_frame(const measurement& m);
// The parts of a parameter frame in their order; an older Evaluator's frame ends after one of
// them, and the station tells which by the frame's length.
enum class parameter_part { base, test_signal, impulse_alarm, impulse_timing, teff, inhibit_serial, dc_percent };
QByteArray parameter_frame(const engine& e, parameter_part last);
inline QByteArray parameter_frame(const engine& e, bool full)
{
    return parameter_frame(e, full ? parameter_part::dc_percent : parameter_part::base);
}
// Full form (36 characters) carries evaluator mode and inhibit; the short one (24) does not.
QByteArray status_frame(const QByteArray& firmware, int word1, int word2, int mode, int inhibit_state,
                        int inhibit_remaining, bool full);
// The four block frames (function 3 or 4) of a 256-point curve.
std::array<QByteArray, 4> block_frames(int function, const std::array<int, 256>& samples);

inline constexpr int adc_offset = 479;
inline constexpr double timer_tick_s = 0.0000004;   // firmware "V2.xx"

// One engine cycle: thermosignal samples (ADC units, bumps after each firing) and angular
// samples (timer ticks per angle step, shorter right after each firing).
std::array<int, 256> thermo_curve(const engine& e, double tsignal_percent, std::mt19937& rng);
std::array<int, 256> angular_curve(const engine& e, double rpm, std::mt19937& rng);

} // namespace kestra::sim
