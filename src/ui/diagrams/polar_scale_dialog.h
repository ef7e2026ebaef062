#pragma once
#include <QDialog>
#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kestra {

class ini_store;
struct station_globals;
struct station_settings;

// "Setup scale polardisplay": the radial scales of the two polar curves, the chart refresh time
// and the log file period. Option clicks change the settings at once; OK writes the four keys.
// There is no Cancel: the close box keeps the changed values for this run without writing them.
class polar_scale_dialog : public QDialog {
    Q_OBJECT
public:
    static constexpr std::array<double, 8> scale_values{5.0, 3.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.03};
    static constexpr std::array<int, 4> refresh_values{100, 250, 500, 1000};

    polar_scale_dialog(station_settings& settings, station_globals& globals, const ini_store& ini, QWidget* parent = nullptr);

    // Selects the options of the current values and locks the choices while logging.
    void load_window();
    void default_settings();
    void ok();

private:
    station_settings& settings_;
    station_globals& globals_;
    const ini_store& ini_;
    std::array<QRadioButton*, 8> acceleration_scale_options_{};
    std::array<QRadioButton*, 8> thermo_scale_options_{};
    std::array<QRadioButton*, 4> refresh_options_{};
    std::array<QRadioButton*, 2> log_period_options_{};
    std::array<QGroupBox*, 4> frames_{};
};

} // namespace kestra
