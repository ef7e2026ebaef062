/*
 * The Setup dialog. The first tab edits, per sensor row, the port, location, log path, relay texts
 * and test-signal flag, plus the all-events log file and the difference diagram order. One further
 * tab per channel shows that channel's parameter set through evaluator_param_page. The sensor
 * count and the ports are held in setup_sensor_count_ and setup_com_ports_ until save_parameter
 * has passed its text and shared-log checks; only then are they copied into the globals and saved
 * in one settings write. Some controls write into p_ as soon as they are used: the test-signal
 * checks, the event options, the difference order and the XY-Chart items, which also write the
 * settings file at once. While logging is active, most of the first tab and the XY-Chart menu are
 * disabled.
 */
#include "ui/config/setup_dialog.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/number_text.h"
#include "config/com_port_keys.h"
#include "config/station_settings.h"
#include "config/typed_text_check.h"
#include "logging/shared_log_file.h"
#include "platform/operator_prompts.h"
#include "station/menu_model.h"
#include "station/settings_io.h"
#include "ui/config/evaluator_param_page.h"
#include "ui/config/location_field.h"
#include "ui/config/location_validator.h"
#include "ui/config/port_choice.h"
#include "ui/widgets/typed_text_refusal.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/plain_label.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kestra {

namespace {

constexpr int text_field_max = ini_store::max_value_length;
// The location column shows this many average characters at least and takes the width the
// dialog has beyond that; a longer location ends in "…" with the whole as tooltip.
constexpr int location_min_chars = 28;
// Grid column of the location fields. Column 0 holds the row label and column 1 the port box.
constexpr int location_column = 2;

QLineEdit* text_field(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(text_field_max);
    return e;
}

// "/var/log" becomes "/var/log/". A path already ending in '/' and the empty string are returned
// unchanged.
QString with_separator(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

constexpr char event_path_name[] = "All events logfile path";

// "Sensor 2 location": how a refused text names its field.
QString row_field_name(int row, const char* what)
{
    // row is zero-based: row 1 with "location" gives "Sensor 2 location".
    return QStringLiteral("Sensor ") + QString::number(row + 1) + QLatin1Char(' ') + QString::fromLatin1(what);
}

} // namespace

setup_dialog::setup_dialog(parts p, QWidget* parent) : QDialog(parent), p_(std::move(p))
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    // Without a supplied chooser, the standard Qt directory dialog is used, starting at the
    // field's text.
    if (!p_.choose_directory)
        p_.choose_directory = [](QWidget* w, const QString& start) {
            return QFileDialog::getExistingDirectory(w, QString(), start);
        };

    tab_widget_ = new QTabWidget(this);
    tab_widget_->setObjectName(QStringLiteral("SSTab"));
    tab_widget_->addTab(build_settings_tab(), QStringLiteral("KS Settings"));
    // Channel i is on tab i + 1; tab 0 is the settings tab. refresh_para relies on this.
    for (int i = 0; i < channel_count; ++i)
        tab_widget_->addTab(param_pages_[static_cast<size_t>(i)] = new ui::evaluator_param_page(i), QStringLiteral("No sensor"));

    auto* ok_button = new QPushButton(QStringLiteral("OK"), this);
    ok_button->setObjectName(QStringLiteral("cmd_OK"));
    auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button->setObjectName(QStringLiteral("cmd_cancel"));
    auto* refresh_button = new QPushButton(QStringLiteral("Refresh"), this);
    refresh_button->setObjectName(QStringLiteral("cmd_Refresh"));
    // The dialog closes only when save_parameter takes the values; a refused text or a shared log
    // keeps it open.
    connect(ok_button, &QPushButton::clicked, this, [this] {
        if (save_parameter())
            accept();
    });
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // Refresh shows the parameter sets received since; what is typed on the first tab stays.
    connect(refresh_button, &QPushButton::clicked, this, &setup_dialog::refresh_para);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh_button);
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto* layout = new QVBoxLayout(this);
    // Must come after the dialog's layout exists, since the menu bar is placed through layout().
    build_xy_chart_menu();
    layout->addWidget(tab_widget_);
    layout->addLayout(buttons);

    // Load.
    const bool logging = p_.globals.logging_active;
    // While logging, the dialog opens on the first sensor tab instead of the settings.
    tab_widget_->setCurrentIndex(logging ? 1 : 0);
    xy_chart_menu_->setEnabled(!logging);
    ports_frame_->setEnabled(!logging);
    refresh_para();
    // Loads the first tab's controls from the current settings and globals, then sets which rows
    // are enabled.
    setup_frame_commport();

    // Enter anywhere in the dialog means OK, never a button that merely had the focus: a Browse
    // taking the Enter meant for OK would open a chooser, and the next Enter change a log path.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // With every autoDefault turned off, only this button reacts to Enter.
    ok_button->setDefault(true);
}

QWidget* setup_dialog::build_settings_tab()
{
    auto* page = new QWidget;
    ports_frame_ = new QGroupBox(QStringLiteral("Settings"), page);
    ports_frame_->setObjectName(QStringLiteral("frame_comport"));
    auto* grid = new QGridLayout(ports_frame_);
    // The seven headers sit in columns 1 to 7 above the cells of each row. The empty header is the
    // Browse column.
    const char* headers[] = {"Comport", "Sensor location", "Logfile path", "", "Alarmrel 1", "Alarmrel 2", "Testsignal"};
    for (int c = 0; c < 7; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(headers[c]), ports_frame_), 0, c + 1);
    // Only the location column stretches, so extra dialog width goes to it.
    grid->setColumnStretch(location_column, 1);
    for (int i = 0; i < channel_count; ++i) {
        const int row = i + 1;
        // Row 0 of the grid holds the headers, so sensor i is on grid row i + 1.
        row_label_[i] = new QLabel(QStringLiteral("Sensor ") + QString::number(i + 1), ports_frame_);
        port_boxes_[i] = new QComboBox(ports_frame_);
        port_boxes_[i]->setObjectName(ui::indexed_name("Select_com", i));
        location_fields_[i] = new ui::location_field(ui::indexed_name("Text_sensor_loc", i), ports_frame_);
        location_fields_[i]->setMaxLength(text_field_max);
        // A minimum width of 28 average characters in the field's own font.
        location_fields_[i]->setMinimumWidth(location_fields_[i]->fontMetrics().averageCharWidth() * location_min_chars);
        // The validator is parented to its field, so it is deleted with it.
        location_fields_[i]->setValidator(new ui::location_validator(location_fields_[i]));
        log_path_fields_[i] = text_field(ports_frame_, ui::indexed_name("Text_logfile_path", i));
        log_path_fields_[i]->setMinimumWidth(220);
        browse_path_buttons_[i] = new QPushButton(QStringLiteral("Browse"), ports_frame_);
        browse_path_buttons_[i]->setObjectName(ui::indexed_name("cmd_browse_path", i));
        relay1_text_fields_[i] = text_field(ports_frame_, ui::indexed_name("Text_alm1", i));
        relay2_text_fields_[i] = text_field(ports_frame_, ui::indexed_name("Text_alm2", i));
        test_signal_checks_[i] = new QCheckBox(ports_frame_);
        test_signal_checks_[i]->setObjectName(ui::indexed_name("Check_tst", i));
        QWidget* cells[] = {row_label_[i], port_boxes_[i], location_fields_[i], log_path_fields_[i], browse_path_buttons_[i],
                            relay1_text_fields_[i], relay2_text_fields_[i], test_signal_checks_[i]};
        // The eight cells fill columns 0 to 7 in the order of cells.
        for (int c = 0; c < 8; ++c)
            grid->addWidget(cells[c], row, c);

        connect(port_boxes_[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            // No selection (the configured port is missing) keeps the number it had.
            if (index >= 0)
                setup_com_ports_[i] = ui::port_number_at(port_boxes_[i], index);
        });
        connect(browse_path_buttons_[i], &QPushButton::clicked, this, [this, i] { browse_row(i); });
        // The flag goes straight into the channel record, not into a held copy taken on OK.
        connect(test_signal_checks_[i], &QCheckBox::clicked, this, [this, i](bool on) { p_.channels[i].tstsig_visible = on; });
    }

    auto* count_label = new QLabel(QStringLiteral("Number of connected sensors"), page);
    sensor_count_box_ = new QSpinBox(page);
    sensor_count_box_->setObjectName(QStringLiteral("Text_num_sensors"));
    // The count runs from 0 to channel_count; rows at or beyond it are disabled by enable_rows.
    sensor_count_box_->setRange(0, channel_count);
    count_label->setBuddy(sensor_count_box_);
    // Each change updates the held count and the enabled rows; the globals change only on save.
    connect(sensor_count_box_, &QSpinBox::valueChanged, this, [this](int v) {
        setup_sensor_count_ = static_cast<int16_t>(v);
        enable_rows();
    });

    auto* events = new QGroupBox(QStringLiteral("All events logfile"), page);
    event_file_options_[0] = new QRadioButton(QStringLiteral("disabled"), events);
    event_file_options_[1] = new QRadioButton(QStringLiteral("enabled"), events);
    event_path_field_ = text_field(events, QStringLiteral("Text_evtlogfile_path"));
    browse_event_path_button_ = new QPushButton(QStringLiteral("Browse"), events);
    browse_event_path_button_->setObjectName(QStringLiteral("cmd_browse_evtpath"));
    connect(browse_event_path_button_, &QPushButton::clicked, this, &setup_dialog::browse_event_path);
    auto* ev_layout = new QGridLayout(events);
    ev_layout->addWidget(event_file_options_[0], 0, 0);
    ev_layout->addWidget(event_file_options_[1], 0, 1);
    ev_layout->addWidget(new QLabel(QStringLiteral("KS system  all events logfile path"), events), 1, 0, 1, 2);
    ev_layout->addWidget(event_path_field_, 2, 0, 1, 2);
    ev_layout->addWidget(browse_event_path_button_, 2, 2);

    auto* diff = new QGroupBox(page);
    // Index 1 is the firing order and index 0 the geometric order; the option index is what
    // speedbar_mode stores.
    difference_mode_options_[1] = new QRadioButton(QStringLiteral("Difference diagrams in engine firing order"), diff);
    difference_mode_options_[0] = new QRadioButton(QStringLiteral("Difference diagrams in engine geometric order"), diff);
    auto* diff_layout = new QVBoxLayout(diff);
    diff_layout->addWidget(difference_mode_options_[1]);
    diff_layout->addWidget(difference_mode_options_[0]);
    for (int k = 0; k < 2; ++k) {
        event_file_options_[k]->setObjectName(ui::indexed_name("Opt_event", k));
        difference_mode_options_[k]->setObjectName(ui::indexed_name("Opt_diffmode", k));
        // Not auto-exclusive: a stored value other than 0 or 1 selects neither event option.
        event_file_options_[k]->setAutoExclusive(false);
        // Exclusivity is kept by hand, so the two options never become checked together while both
        // can be unchecked. The choice is written to the settings record at once.
        connect(event_file_options_[k], &QRadioButton::clicked, this, [this, k] {
            event_file_options_[k]->setChecked(true);
            event_file_options_[1 - k]->setChecked(false);
            p_.settings.eventfile_ena_saved = static_cast<int16_t>(k);
        });
        // The difference options keep the default auto-exclusivity; each click stores its index at
        // once.
        connect(difference_mode_options_[k], &QRadioButton::clicked, this, [this, k] { p_.settings.speedbar_mode = static_cast<int16_t>(k); });
    }

    auto* count_row = new QHBoxLayout;
    count_row->addWidget(count_label);
    count_row->addWidget(sensor_count_box_);
    count_row->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addLayout(count_row);
    lower->addWidget(events, 1);
    lower->addWidget(diff);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ports_frame_);
    layout->addLayout(lower);
    layout->addStretch(1);
    return page;
}

void setup_dialog::build_xy_chart_menu()
{
    auto* bar = new QMenuBar(this);
    xy_chart_menu_ = bar->addMenu(QStringLiteral("&XY-Chart"));
    xy_chart_menu_->setObjectName(QStringLiteral("XY_Chart"));
    struct item {
        const char* name;
        const char* caption;
        const char* key;
        int trace;
        int16_t value;
    };
    // Each item carries its settings key, the trace number passed to set_trace_visible and the
    // stored value that sets its first check mark.
    const item items[] = {{"TvmV", "Thermovoltage in mV", "xy_tmv", 3, p_.settings.xy_tmv},
                          {"th_eff", "Thermosignal eff. (%A_DC)", "xy_theff", 4, p_.settings.xy_theff},
                          {"th_eff_AC", "Thermosignal eff. (%A_AC)", "xy_theff_AC", 5, p_.settings.xy_theff_AC},
                          {"th_a", "Thermosignal (%A_DC)", "xy_tha", 0, p_.settings.xy_tha}};
    for (const item& it : items) {
        QAction* a = xy_chart_menu_->addAction(QString::fromLatin1(it.caption));
        a->setObjectName(QString::fromLatin1(it.name));
        a->setCheckable(true);
        // Any non-zero stored value shows as checked.
        a->setChecked(it.value != 0);
        const char* key = it.key;
        const int trace = it.trace;
        // The check mark is set by hand after the write, as the stored key decides it.
        connect(a, &QAction::triggered, this, [this, a, key, trace] { toggle_xy_item(a, key, trace); });
    }
    layout()->setMenuBar(bar);
}

// Finds an item by its object name; findChild gives null when no action has that name.
QAction* setup_dialog::xy_chart_item(const QString& name) const { return xy_chart_menu_->findChild<QAction*>(name); }

void setup_dialog::toggle_xy_item(QAction* item, const char* key, int trace)
{
    // triggered() has already flipped the check mark: the old state is the opposite.
    const bool was_checked = !item->isChecked();
    // Checked before the click means it is now stored as 0; unchecked means 1.
    const int16_t value = was_checked ? 0 : 1;
    const QString k = QString::fromLatin1(key);
    // Any key other than the first three is taken as xy_tha.
    if (k == QLatin1String("xy_tmv"))
        p_.settings.xy_tmv = value;
    else if (k == QLatin1String("xy_theff"))
        p_.settings.xy_theff = value;
    else if (k == QLatin1String("xy_theff_AC"))
        p_.settings.xy_theff_AC = value;
    else
        p_.settings.xy_tha = value;
    // The choice is written to the settings file at once, without waiting for OK.
    p_.ini.write_setting(k, str_form(value));
    // The trace callback is optional and called only when supplied.
    if (p_.set_trace_visible)
        p_.set_trace_visible(trace, value != 0);
    item->setChecked(value != 0);
}

void setup_dialog::refresh_para()
{
    // The tabs follow the systems the station runs, not the count typed on the first tab.
    for (int i = 0; i < channel_count; ++i) {
        // Tabs follow globals.sensor_count. A tab is enabled only once its channel's status has
        // been received, and the tabs beyond the count are disabled as "No sensor".
        if (i < p_.globals.sensor_count) {
            const sensor_channel& ch = p_.channels[i];
            tab_widget_->setTabText(i + 1, ui::literal_caption(QString::number(i + 1) + QStringLiteral(" : ") + ch.location));
            tab_widget_->setTabEnabled(i + 1, ch.status_received);
            param_pages_[static_cast<size_t>(i)]->show_parameters(ch);
        } else {
            tab_widget_->setTabText(i + 1, QStringLiteral("No sensor"));
            tab_widget_->setTabEnabled(i + 1, false);
        }
    }
}

void setup_dialog::setup_frame_commport()
{
    // Works on copies: the count and ports in the globals change only in save_parameter.
    setup_sensor_count_ = p_.globals.sensor_count;
    for (int i = 0; i < channel_count; ++i)
        setup_com_ports_[i] = p_.globals.com_ports[i];
    const int16_t ev = p_.settings.eventfile_ena_saved;
    // A stored value other than 0 or 1 leaves both event options unchecked.
    event_file_options_[0]->setChecked(ev == 0);
    event_file_options_[1]->setChecked(ev == 1);
    // Any non-zero speedbar_mode selects the firing-order option.
    difference_mode_options_[p_.settings.speedbar_mode != 0 ? 1 : 0]->setChecked(true);
    for (int i = 0; i < channel_count; ++i) {
        const sensor_channel& ch = p_.channels[i];
        QComboBox* box = port_boxes_[i];
        // Blocked so that filling the box does not send currentIndexChanged into setup_com_ports_.
        const QSignalBlocker block(box);
        ui::fill_port_box(box, p_.globals.serial_port_list, setup_com_ports_[i]);
        location_fields_[i]->setText(ch.location);
        log_path_fields_[i]->setText(ch.log_path);
        relay1_text_fields_[i]->setText(ch.relay_text1);
        relay2_text_fields_[i]->setText(ch.relay_text2);
        test_signal_checks_[i]->setChecked(ch.tstsig_visible);
    }
    {
        // Blocked so setValue does not run the count handler; enable_rows is called explicitly
        // below.
        const QSignalBlocker block(sensor_count_box_);
        sensor_count_box_->setValue(setup_sensor_count_);
    }
    event_path_field_->setText(p_.settings.evtpath);
    enable_rows();
}

void setup_dialog::enable_rows()
{
    const bool logging = p_.globals.logging_active;
    for (int i = 0; i < channel_count; ++i) {
        // A row is enabled only when it is within the held sensor count and no logging is active.
        // For example, a count of 2 enables rows 0 and 1.
        const bool on = i < setup_sensor_count_ && !logging;
        for (QWidget* w : std::initializer_list<QWidget*>{row_label_[i], port_boxes_[i], location_fields_[i], log_path_fields_[i],
                                                          browse_path_buttons_[i], relay1_text_fields_[i], relay2_text_fields_[i], test_signal_checks_[i]})
            w->setEnabled(on);
    }
    // While logging, the count and the event log path cannot be changed either.
    sensor_count_box_->setEnabled(!logging);
    event_path_field_->setEnabled(!logging);
    browse_event_path_button_->setEnabled(!logging);
}

void setup_dialog::browse_row(int i)
{
    // The chooser starts at the field's current path. An empty answer, a cancel, changes nothing.
    const QString dir = p_.choose_directory(this, log_path_fields_[i]->text());
    // A path the settings file could not store as given is refused with a message and not taken.
    if (dir.isEmpty() || ui::refuse(p_.prompts, unstorable_text_message(row_field_name(i, "logfile path"), dir)))
        return;
    // The channel record gets the path at once, with a trailing separator. On save the field's
    // text is copied again.
    p_.channels[i].log_path = with_separator(dir);
    log_path_fields_[i]->setText(p_.channels[i].log_path);
}

void setup_dialog::browse_event_path()
{
    const QString dir = p_.choose_directory(this, event_path_field_->text());
    // Only the field changes here; the settings record takes the event path on save.
    if (!dir.isEmpty() && !ui::refuse(p_.prompts, unstorable_text_message(QString::fromLatin1(event_path_name), dir)))
        event_path_field_->setText(with_separator(dir));
}

bool setup_dialog::typed_texts_refused()
{
    std::vector<ui::checked_field> fields;
    // Every row is checked, including rows beyond the current sensor count, and the event path is
    // checked last.
    for (int i = 0; i < channel_count; ++i) {
        fields.push_back({location_fields_[i], unusable_location_message(row_field_name(i, "location"), location_fields_[i]->text())});
        for (const auto& [edit, what] : {std::pair{log_path_fields_[i], "logfile path"}, std::pair{relay1_text_fields_[i], "Alarmrel 1 text"},
                                         std::pair{relay2_text_fields_[i], "Alarmrel 2 text"}})
            fields.push_back({edit, unstorable_text_message(row_field_name(i, what), edit->text())});
    }
    fields.push_back({event_path_field_, unstorable_text_message(QString::fromLatin1(event_path_name), event_path_field_->text())});
    // The fields are all on the first tab.
    if (!ui::refuse_first(p_.prompts, fields))
        return false;
    // Reached only when a field was refused: the first tab is shown so the operator can see it.
    tab_widget_->setCurrentIndex(0);
    return true;
}

bool setup_dialog::logs_shared()
{
    QVector<log_place> places;
    // Only the active rows are compared, each as a log path and location pair.
    for (int i = 0; i < setup_sensor_count_ && i < channel_count; ++i)
        places.append({log_path_fields_[i]->text(), location_fields_[i]->text()});
    // Relative log paths are judged against the settings file's directory.
    const auto shared = find_shared_log(QFileInfo(p_.ini.file_path()).absolutePath(), places);
    if (!shared)
        return false;
    p_.prompts.show_message(prompt_icon::warning, QString::fromLatin1(message_title),
                            shared_log_text(*shared)
                                + QStringLiteral(" Give each system a location or a log path of its own."));
    tab_widget_->setCurrentIndex(0);
    // shared->second counts rows from 1, so sensor 1 is location_fields_[0].
    location_fields_[shared->second - 1]->setFocus();
    return true;
}

bool setup_dialog::save_parameter()
{
    // Nothing is taken while one text would be stored changed.
    if (typed_texts_refused())
        return false;
    if (logs_shared())
        return false;
    // The held count and ports are copied into the globals only now, after both checks have
    // passed.
    p_.globals.sensor_count = setup_sensor_count_;
    for (int i = 0; i < channel_count; ++i) {
        sensor_channel& ch = p_.channels[i];
        p_.globals.com_ports[i] = setup_com_ports_[i];
        ch.location = location_fields_[i]->text();
        ch.log_path = log_path_fields_[i]->text();
        ch.relay_text1 = relay1_text_fields_[i]->text();
        ch.relay_text2 = relay2_text_fields_[i]->text();
        // A start menu item is enabled for each channel within the new sensor count.
        p_.menus.start_channel_enabled[i] = i < p_.globals.sensor_count;
    }
    p_.menus.mark_changed();
    p_.settings.evtpath = event_path_field_->text();
    // One replacement of the file: a save cut short leaves the old settings whole.
    settings_writes write{p_.ini};
    var_save(write, p_.settings, p_.globals, p_.channels);
    QVector<int16_t> chosen;
    // Only the ports of the active sensors are pinned.
    for (int i = 0; i < p_.globals.sensor_count && i < channel_count; ++i)
        chosen << p_.globals.com_ports[i];
    pin_chosen_ports(write, p_.globals.serial_port_list, chosen);
    // An empty failure text means the file was written.
    const QString failure = write.save();
    // The values are taken all the same: the station runs with them until it ends.
    if (!failure.isEmpty())
        p_.prompts.show_message(prompt_icon::critical, QString::fromLatin1(message_title),
                                settings_not_saved_text(p_.ini.file_path(), failure));
    // The saved callback runs whether or not the file could be written.
    if (p_.saved)
        p_.saved();
    // Once both checks pass the dialog always accepts, even after a failed write.
    return true;
}

} // namespace kestra
