/*
 * Builds the polar scale dialog from four radio groups. Each group is a frame of non-exclusive
 * buttons whose clicks write straight into station_settings or station_globals. load_window maps
 * the stored values back onto the buttons and disables every frame while logging is active.
 * default_settings resets the two scales and reloads the buttons. ok writes four keys through the
 * ini store, reports a failed save, and closes the dialog either way.
 */
#include "ui/diagrams/polar_scale_dialog.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/number_text.h"
#include "config/station_settings.h"
#include "platform/operator_prompts.h"
#include "ui/widgets/indexed_name.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestra {

namespace {

// Radio buttons without auto-exclusivity, so that "no option selected" (a value outside the
// list) can be shown; selecting one clears the others by hand.
template <size_t N>
void select_only(std::array<QRadioButton*, N>& options, int index)
{
    // An index of -1, or any other index outside the array, unchecks every button.
    for (int i = 0; i < static_cast<int>(N); ++i)
        options[static_cast<size_t>(i)]->setChecked(i == index);
}

template <size_t N>
QGroupBox* option_frame(QWidget* parent, const QString& name, const QString& title, const char* option_name,
                        const QStringList& labels, std::array<QRadioButton*, N>& options, int columns)
{
    // Lays the N buttons out row by row in the given number of columns; with 2 columns, button 5
    // goes to row 2, column 1. labels must hold at least N entries.
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(name);
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < static_cast<int>(N); ++i) {
        auto* o = new QRadioButton(labels[i], frame);
        o->setObjectName(ui::indexed_name(option_name, i));
        o->setAutoExclusive(false);
        options[static_cast<size_t>(i)] = o;
        grid->addWidget(o, i / columns, i % columns);
    }
    return frame;
}

template <size_t N>
void on_click(std::array<QRadioButton*, N>& options, QObject* ctx, const std::function<void(int)>& store)
{
    // The lambda holds the options array by reference, so the array must live as long as ctx; here
    // the arrays are members of the dialog. store is copied into each connection.
    for (int i = 0; i < static_cast<int>(N); ++i)
        QObject::connect(options[static_cast<size_t>(i)], &QRadioButton::clicked, ctx, [&options, i, store] {
            select_only(options, i);
            store(i);
        });
}

template <size_t N, typename T>
int index_of(const std::array<T, N>& values, T v)
{
    // Returns the index of the first exact match, or -1, which select_only shows as nothing
    // selected.
    for (int i = 0; i < static_cast<int>(N); ++i)
        if (values[static_cast<size_t>(i)] == v)
            return i;
    return -1;
}

} // namespace

polar_scale_dialog::polar_scale_dialog(station_settings& settings, station_globals& globals, const ini_store& ini, QWidget* parent)
    : QDialog(parent), settings_(settings), globals_(globals), ini_(ini)
{
    setObjectName(QStringLiteral("frmscale_polar"));
    setWindowTitle(QStringLiteral("Setup scale polardisplay"));

    // The same eight labels serve both scale groups and line up with scale_values by index: "x
    // 0.5" is index 4, whose value is 0.5.
    const QStringList scale_labels{QStringLiteral("x 5"), QStringLiteral("x 3"), QStringLiteral("x 2"), QStringLiteral("x 1"),
                                   QStringLiteral("x 0.5"), QStringLiteral("x 0.2"), QStringLiteral("x 0.1"), QStringLiteral("x 0.03")};
    frames_[0] = option_frame(this, QStringLiteral("Frame_scale_a"), QStringLiteral("Scale Angle acceleration"), "Opt_scale",
                              scale_labels, acceleration_scale_options_, 2);
    frames_[1] = option_frame(this, QStringLiteral("Frame_scale_t"), QStringLiteral("Scale Thermosignal"), "Opt_scale_t",
                              scale_labels, thermo_scale_options_, 2);
    frames_[2] = option_frame(this, QStringLiteral("Frame_refresh"), QStringLiteral("Refresh time for chart in ms"), "Opt_refr",
                              {QStringLiteral("100 ms"), QStringLiteral("250 ms"), QStringLiteral("500 ms"), QStringLiteral("1000 ms")},
                              refresh_options_, 1);
    frames_[3] = option_frame(this, QStringLiteral("Frame_logtime"), QStringLiteral("Time interval for creating new logfile"),
                              "Opt_logtime", {QStringLiteral("1 hour"), QStringLiteral("1 day  (24 hours)")}, log_period_options_, 1);

    // The button index picks the value by position: the third acceleration button (index 2) sets
    // scale_polar_a to 2.0.
    on_click(acceleration_scale_options_, this, [this](int i) { settings_.scale_polar_a = scale_values[static_cast<size_t>(i)]; });
    on_click(thermo_scale_options_, this, [this](int i) { settings_.scale_polar_t = scale_values[static_cast<size_t>(i)]; });
    // The refresh choice goes into the station globals, not the settings, but OK still writes it
    // as upd_periode.
    on_click(refresh_options_, this, [this](int i) { globals_.update_period = static_cast<int16_t>(refresh_values[static_cast<size_t>(i)]); });
    // The first log option (1 hour) stores log_mode 1 and the second (1 day) stores 0; load_window
    // maps them back the same way.
    on_click(log_period_options_, this, [this](int i) { settings_.log_mode = i == 0 ? 1 : 0; });

    auto* scales = new QGroupBox(QStringLiteral("Scale polardisplay"), this);
    auto* scales_layout = new QHBoxLayout(scales);
    scales_layout->addWidget(frames_[0]);
    scales_layout->addWidget(frames_[1]);

    auto* default_button = new QPushButton(QStringLiteral("default settings"), this);
    default_button->setObjectName(QStringLiteral("cmd_default"));
    connect(default_button, &QPushButton::clicked, this, &polar_scale_dialog::default_settings);
    auto* ok_button = new QPushButton(QStringLiteral("OK"), this);
    ok_button->setObjectName(QStringLiteral("Cmd_ok"));
    ok_button->setDefault(true);
    connect(ok_button, &QPushButton::clicked, this, &polar_scale_dialog::ok);

    auto* lower = new QHBoxLayout;
    lower->addWidget(frames_[2]);
    lower->addWidget(frames_[3]);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(default_button);
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scales);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    // Runs last, once every button exists, so that select_only has no null entries.
    load_window();
}

void polar_scale_dialog::load_window()
{
    // Exact comparison: a stored 0.25 matches no option and none is shown selected.
    select_only(acceleration_scale_options_, index_of(scale_values, settings_.scale_polar_a));
    select_only(thermo_scale_options_, index_of(scale_values, settings_.scale_polar_t));
    // Reverses the log mapping of the click handler; any log_mode other than 0 or 1 selects
    // neither option.
    select_only(log_period_options_, settings_.log_mode == 1 ? 0 : settings_.log_mode == 0 ? 1 : -1);
    // update_period is compared as an int, so only 100, 250, 500 or 1000 select a button.
    select_only(refresh_options_, index_of(refresh_values, static_cast<int>(globals_.update_period)));
    // Only the four option frames are locked; the default and OK buttons stay enabled.
    for (QGroupBox* f : frames_)
        f->setEnabled(!globals_.logging_active);
}

void polar_scale_dialog::default_settings()
{
    // Repeats the logging lock, because the default button itself is never disabled.
    if (globals_.logging_active)
        return;
    // Only the two scales have defaults; the refresh time and log period are kept. 3.0 and 0.5 are
    // both in scale_values, so both scale groups show a selection afterwards.
    settings_.scale_polar_t = 3.0;
    settings_.scale_polar_a = 0.5;
    load_window();
}

void polar_scale_dialog::ok()
{
    settings_writes write{ini_};
    write(QStringLiteral("scale_polar_a"), str_form(settings_.scale_polar_a));
    write(QStringLiteral("scale_polar_t"), str_form(settings_.scale_polar_t));
    write(QStringLiteral("log_mode"), str_form(settings_.log_mode));
    write(QStringLiteral("upd_periode"), str_form(globals_.update_period));
    // save() reports a failure as non-empty text and an empty string when the write succeeded.
    const QString failure = write.save();
    if (!failure.isEmpty())
        QMessageBox::critical(this, QString::fromLatin1(message_title), settings_not_saved_text(ini_.file_path(), failure));
    // The dialog is accepted even when saving failed; the changed values stay in effect for this
    // run.
    accept();
}

} // namespace kestra
