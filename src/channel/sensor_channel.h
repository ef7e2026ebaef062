#pragma once
#include <QString>
#include <array>
#include <cstdint>

namespace kestra {

inline constexpr int channel_count = 6;       // table size, sensor number = index + 1
inline constexpr int curve_points = 257;      // index 256 is never written
inline constexpr int max_cylinders = 24;
inline constexpr int evaluator_mode_unknown = 99;

// The marks of a parameter no Evaluator sent: a parameter frame too short to carry the value
// leaves them, and a record holds them until its first parameter frame, so no reader takes them
// for received values.
inline constexpr int32_t theff_not_supplied = 9999;          // THEFF_ALM, THEFF_CNT
inline constexpr int32_t inhibit_time_not_supplied = 99999;  // ALMINHIBIT_TIME
inline constexpr char serial_number_not_supplied[] = "inactive"; // EVASNR

// Log states of a channel: none, requested by a channel start (waiting for the parameter
// frame), open.
enum log_state_value : int32_t { log_none = 0, log_requested = 1, log_open = 2 };

// The eighteen status event latches, one per condition of the status evaluation.
struct status_latches {
    bool latch_mem_overflow = false;
    bool latch_crc_error = false;
    bool latch_mem_timeout = false;
    bool latch_mem_error = false;
    bool latch_inca = false;
    bool latch_incb = false;
    bool latch_sync = false;
    bool latch_sre_not_connected = false;
    bool latch_test_signal = false;
    bool latch_overspeed = false;
    bool latch_main_error = false;
    bool latch_main_alarm_dc = false;
    bool latch_prealarm_dc = false;
    bool latch_main_alarm_ac = false;
    bool latch_prealarm_ac = false;
    bool latch_main_alarm = false;
    bool latch_prealarm = false;
    bool latch_alarm_inhibit = false;
};

// All data of one sensor system. Filled by the frame decoder and the status evaluation; read by
// the displays, the logs and the Modbus gateway.
struct sensor_channel {
    // Live measurement values (measurement frame).
    int32_t tsignal = 0;
    int32_t teff_dc = 0;
    int32_t teff_ac = 0;
    int32_t tvoltage = 0;
    int32_t speed = 0;
    int32_t test_signal = 0;
    int32_t test_signal_shown = 0;
    bool tstsig_visible = false;

    // Curves over one engine cycle (curve block frames).
    std::array<int32_t, curve_points> thermo_curve{};
    std::array<int32_t, curve_points> angular_curve{};

    // Per-cylinder working values of the diagram windows and the gateway.
    std::array<int32_t, max_cylinders> speed_bar_values{};
    std::array<double, max_cylinders> speed_bar_dev{};
    std::array<int32_t, max_cylinders> thermo_bar_values{};
    std::array<double, max_cylinders> thermo_bar_dev{};
    std::array<int32_t, max_cylinders> cyl_speed{};
    std::array<double, max_cylinders> cyl_speed_dev{};
    std::array<int32_t, max_cylinders> cyl_thermo{};
    std::array<double, max_cylinders> cyl_thermo_dev{};

    // Evaluator parameters (parameter frame).
    int32_t ALARMLEVEL = 0;
    int32_t RATEDSPEED = 0;
    int32_t OVERSPEED = 0;
    int32_t ENGINETYPE = 0;
    int32_t NUMZYL = 0;
    int32_t CYLCONF = 0;
    std::array<int32_t, max_cylinders> FIRINGORDER{};
    std::array<int32_t, max_cylinders> FIRINGANGLE{};
    int32_t PREALARMLEVEL = 0;
    int32_t IMPOFFSET = 0;
    bool params_loaded = false;
    int32_t TSTTIME = 0;
    int32_t TSTLEN = 0;
    int32_t dig2_value = 0;
    int32_t IALARMLEVEL1 = 0;
    int32_t IALARMLEVEL2 = 0;
    int32_t IALMRPM = 0;
    QString FWVERS;
    int32_t IALARMDELAY = 0;
    int32_t IALARMLEN = 0;
    int32_t IALARMLEVEL = 0;
    int32_t THEFF_CNT = theff_not_supplied;
    int32_t THEFF_ALM = theff_not_supplied;
    int32_t ALMINHIBIT_TIME = inhibit_time_not_supplied;
    int32_t DCALARMPERCENT = 0;

    // Status (status frame).
    QString status_fw;
    int32_t status_word1 = 0;
    int32_t status_word2 = 0;
    bool status_received = false;
    int32_t inhibit_remaining = 0;
    int32_t inhibit_state = 0;
    int32_t evaluator_mode = evaluator_mode_unknown;

    // Configuration from the settings file and the setup dialog.
    QString location;
    QString relay_text1 = QStringLiteral("Alarmrel 1");
    QString relay_text2 = QStringLiteral("Alarmrel 2");
    int16_t th_dig_val = 0;
    QString log_path;

    // Link and display state, not saved.
    bool connected = true;
    bool has_test_params = false;
    bool has_ialarm_params = false;
    bool has_ialarm_timing = false;
    bool has_dc_percent = false;
    double speed_scale = 1.0;
    QString speed_unit = QStringLiteral("RPM");
    QString EVASNR = QString::fromLatin1(serial_number_not_supplied);
    int32_t log_state = log_none;
    status_latches latches;
    bool xy_enlarged = false;
};

// True for a channel index 0..5.
constexpr bool is_channel_index(int index) { return index >= 0 && index < channel_count; }

// The six records. Every access is checked: an index outside 0..5 throws std::out_of_range
// instead of touching memory beside the table.
class sensor_channel_table {
public:
    sensor_channel& at(int index);
    const sensor_channel& at(int index) const;
    sensor_channel& operator[](int index) { return at(index); }
    const sensor_channel& operator[](int index) const { return at(index); }
    static constexpr int size() { return channel_count; }

private:
    std::array<sensor_channel, channel_count> records_{};
};

// Per-channel flags beside the table, checked like it.
template <typename T>
class channel_array {
public:
    T& at(int index);
    const T& at(int index) const;
    T& operator[](int index) { return at(index); }
    const T& operator[](int index) const { return at(index); }
    void fill(const T& v) { values_.fill(v); }

private:
    std::array<T, channel_count> values_{};
};

void throw_bad_channel_index(int index);

template <typename T>
T& channel_array<T>::at(int index)
{
    if (!is_channel_index(index))
        throw_bad_channel_index(index);
    return values_[static_cast<size_t>(index)];
}

template <typename T>
const T& channel_array<T>::at(int index) const
{
    if (!is_channel_index(index))
        throw_bad_channel_index(index);
    return values_[static_cast<size_t>(index)];
}

} // namespace kestra
