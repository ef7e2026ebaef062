/*
 * Builds and drives the station's main window: one sensor panel per channel slot with its chart,
 * XY plot and hold timer, a status-text box and chart time-range buttons along the bottom, and
 * menus for printing, login, setup, logging and alarms. The window holds little state of its own
 * and mirrors the station core instead: the core marks its panel, status-bar and menu models as
 * changed and emits signals, and the window copies each model into its widgets and clears the
 * flag. Privileged actions go through permitted, which shows a login only when the access control
 * does not already allow the action. The alarm, alarm-list, bar-graph and polar-detail windows are
 * created in the constructor and fed from core signals and the evaluator's listener, which the
 * destructor detaches again. Geometry is computed by hand in lay_out from the panel grid for the
 * configured sensor count.
 */
#include "ui/main/main_window.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/password.h"
#include "config/station_settings.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "station/channel_control.h"
#include "station/menu_model.h"
#include "station/panel_model.h"
#include "station/panel_refresh.h"
#include "station/station.h"
#include "station/status_text.h"
#include "ui/alarm/alarm_list_window.h"
#include "ui/alarm/alarm_window.h"
#include "ui/alarm/journal_window.h"
#include "ui/config/password_dialog.h"
#include "ui/config/setup_dialog.h"
#include "ui/diagrams/polar_scale_dialog.h"
#include "ui/diagrams/bar_graph_kind.h"
#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/diagram_listener.h"
#include "ui/diagrams/diagram_open.h"
#include "ui/diagrams/polar_detail_window.h"
#include "ui/gateway/tcp_setup_window.h"
#include "ui/main/chart_page.h"
#include "ui/main/chart_refill.h"
#include "ui/main/dialog_modality_guard.h"
#include "ui/main/print_selection_dialog.h"
#include "ui/main/status_text_window.h"
#include "ui/main/view_menu.h"
#include "ui/main/info_windows.h"
#include "ui/main/activity_watch.h"
#include "ui/main/login_dialog.h"
#include "ui/config/users_window.h"
#include "ui/main/panel_grid.h"
#include "ui/main/panel_row_split.h"
#include "ui/main/sensor_panel.h"
#include "ui/main/window_modal.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/window_fonts.h"
#include "ui/widgets/xy_plot.h"
#include "channel/polar_curve.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace kestra {

using ui::indexed_name;

// Order matters here: login_status_ and the login actions must exist before mirror_login runs, and
// both alarm windows must exist before show_sound_problems, which takes the alarm window's sound
// and passes warnings to the alarm list.
main_window::main_window(station& st, QWidget* parent) : QMainWindow(parent), st_(st)
{
    setObjectName(QStringLiteral("mainfrm"));
    new dialog_modality_guard(this);
    central_ = new QWidget(this);
    central_->setObjectName(QStringLiteral("central"));
    setCentralWidget(central_);
    // Every slot up to channel_count gets a panel, configured or not; set_up_panels and lay_out
    // later hide the ones past the sensor count.
    for (int i = 0; i < channel_count; ++i) {
        panels_[static_cast<size_t>(i)] = new sensor_panel(i, central_);
        sensor_panel* p = panels_[static_cast<size_t>(i)];
        connect(p, &sensor_panel::inhibit_label_double_clicked, this, &main_window::inhibit_restart_requested);
        connect(p, &sensor_panel::thermo_label_double_clicked, this, [this](int slot) {
            // The station flips the slot's thermo display and returns the new state, which the
            // label then shows.
            panel(slot).set_thermo_label(st_.toggle_thermo_display(slot));
        });
        connect(p, &sensor_panel::zoom_clicked, this, &main_window::toggle_zoom);
        connect(p, &sensor_panel::chart_clicked, this, &main_window::chart_clicked);
        // Speed and thermo diagram clicks share diagram_requested; the flag picks the thermo or
        // the speed bar window.
        connect(p, &sensor_panel::speed_diagram_clicked, this, [this](int slot) { diagram_requested(slot, false); });
        connect(p, &sensor_panel::thermo_diagram_clicked, this, [this](int slot) { diagram_requested(slot, true); });
        connect(p, &sensor_panel::xy_clicked, this, [this](int slot) { detail_->open_for(slot); });
        // Each slot gets its own hold timer, which is only configured here; chart_clicked starts
        // it when a hold begins and chart_hold_tick stops it.
        auto* hold_timer = new QTimer(this);
        hold_timer->setObjectName(indexed_name("Timer_chartres", i));
        hold_timer->setInterval(chart_hold::tick_ms);
        // i is captured by value, so each timer ticks its own slot.
        connect(hold_timer, &QTimer::timeout, this, [this, i] { chart_hold_tick(i); });
        chart_hold_timers_[static_cast<size_t>(i)] = hold_timer;
    }
    build_bottom();
    // Set before build_menus so that every menu action reaching permitted, and the Log in entry,
    // goes through this one prompt bound to the station's access control.
    login_prompt_ = [this](std::optional<action> needed) { return ask_login(st_.access(), needed, this); };
    build_menus();
    status_bar_label_ = new QLabel(this);
    status_bar_label_->setObjectName(QStringLiteral("StatusBar"));
    // Stretch factor 1 gives the core's status text the spare width; the login text and the sound
    // warning sit as permanent widgets on the right.
    statusBar()->addWidget(status_bar_label_, 1);
    login_status_ = new QLabel(this);
    login_status_->setObjectName(QStringLiteral("login_status"));
    statusBar()->addPermanentWidget(login_status_);
    connect(&st_.access(), &access_control::login_changed, this, &main_window::mirror_login);
    connect(&st_.access(), &access_control::users_changed, this, &main_window::mirror_login);
    watch_activity(st_.access(), this);
    // Called once directly so the login text and the enabled state of the login actions are right
    // before the first login or users signal arrives.
    mirror_login();

    alarm_window_ = std::make_unique<alarm_window>(st_.globals(), st_.status(), st_.clk());
    connect(&st_.link(), &evaluator_link::alarm_window_requested, this, &main_window::show_alarm_window);
    // A plain "line shown" carries no caption, so an empty one is passed; the alarm window is the
    // context object, so the connection ends with that window.
    connect(&st_.link(), &evaluator_link::alarm_line_shown, alarm_window_.get(),
            [this](int c) { alarm_window_->show_alarm_line(c, QString()); });
    connect(&st_.link(), &evaluator_link::alarm_line_caption_changed, alarm_window_.get(), &alarm_window::show_alarm_line);
    // The alarm window's "confirm" acknowledges the main alarms it listed.
    connect(alarm_window_.get(), &alarm_window::confirmed, this, [this](const QList<int>& channels) {
        // Channels arrive counted from 0 while the alarm list counts from 1: listed channel 2
        // acknowledges alarm channel 3. The acknowledger is read at each confirm, so it names
        // whoever is logged in at that moment.
        for (const int c : channels)
            st_.alarms().acknowledge_main_alarms(c + 1, st_.access().acknowledger());
    });
    alarm_list_window_ = std::make_unique<alarm_list_window>(st_.alarms(), st_.globals());
    // Given as a function rather than a value, so the acknowledger is looked up when the list
    // acknowledges, not once at construction.
    alarm_list_window_->set_acknowledger([this] { return st_.access().acknowledger(); });
    // A newly raised alarm shows the list without taking focus; only the Alarm list menu entry
    // also activates it.
    connect(&st_.alarms(), &alarm_list::alarm_raised, alarm_list_window_.get(), &alarm_list_window::show_without_focus);
    // One silence for every sound of an alarm.
    connect(&st_.alarms(), &alarm_list::changed, alarm_window_.get(), [this] { alarm_window_->set_silenced(st_.alarms().silenced()); });
    show_sound_problems();
    follow_the_core();
    // The bar windows and the detail window are children of this window; the diagram listener
    // receives raw pointers to them and so lives no longer than they do.
    speed_bars_ = new cylinder_bar_window(speed_bar_graph(), st_.globals(), st_.settings(), st_.channels(), this);
    thermo_bars_ = new cylinder_bar_window(thermo_bar_graph(), st_.globals(), st_.settings(), st_.channels(), this);
    detail_ = new polar_detail_window(st_.globals(), st_.settings(), st_.channels(), this);
    diagrams_ = std::make_unique<diagram_listener>(detail_, speed_bars_, thermo_bars_);
    diagrams_->set_polar_curve_callback([this](int channel, const polar_curve& curve) { show_polar_curve(channel, curve); });
    // The evaluator keeps a raw pointer to the listener; the destructor clears it before diagrams_
    // is destroyed with the other members.
    st_.evaluator().set_listener(diagrams_.get());
    // The first layout happens in resizeEvent; set_up_panels lays out again once the sensor count
    // is known.
    resize(1280, 1024);
}

void main_window::follow_the_core()
{
    // Panel, status-bar and menu signals only say that a model changed; the mirror methods read
    // the model and clear its flag.
    connect(&st_, &station::panel_changed, this, &main_window::panel_changed);
    connect(&st_, &station::status_bar_changed, this, &main_window::mirror_status_bar);
    connect(&st_, &station::menus_changed, this, &main_window::mirror_menus);
    connect(&st_, &station::chart_sample_ready, this, &main_window::chart_sample_ready);
    connect(&st_.status(), &status_text::line_appended, this,
            [this](const QString& line) { status_box_->appendPlainText(line); });
    // When the core cuts the front of its text, the box is trimmed to match rather than reloaded.
    connect(&st_.status(), &status_text::text_cut, this, &main_window::resync_status_text);
    // The listener handle is kept so the destructor can remove it; otherwise the judge would call
    // back into a destroyed window.
    clock_listener_ = st_.judge().add_listener([this](const clock_step& step) { follow_clock_step(step.amount_ms); });
}

// A clock step passes the same amount to every chart, configured or not, and to a running refill,
// so their stored times move together with the station clock.
void main_window::follow_clock_step(qint64 delta_ms)
{
    for (int slot = 0; slot < channel_count; ++slot)
        panel(slot).chart()->shift_times(delta_ms);
    // refill_ stays null until refill_charts first runs.
    if (refill_)
        refill_->shift_times(delta_ms);
}

main_window::~main_window()
{
    // Detached in the destructor body because the members, diagrams_ among them, are destroyed
    // only after it returns.
    st_.evaluator().set_listener(nullptr);
    st_.judge().remove_listener(clock_listener_);
}

// Throws through throw_bad_channel_index for a slot out of range; methods that receive slots from
// signals test is_channel_index first and return quietly instead.
sensor_panel& main_window::panel(int slot)
{
    if (!is_channel_index(slot))
        throw_bad_channel_index(slot);
    return *panels_[static_cast<size_t>(slot)];
}

void main_window::build_bottom()
{
    status_box_ = new QPlainTextEdit(central_);
    status_box_->setObjectName(QStringLiteral("Text_status"));
    status_box_->setReadOnly(true);
    // A maximum block count of 0 means no limit in Qt, so the box keeps every line until
    // resync_status_text trims it after the core cuts its own text.
    status_box_->setMaximumBlockCount(0);
    status_box_->setFont(ui::role_font(status_box_->font(), ui::text_role::status_text));
    // Mouse events of a plain-text edit arrive at its viewport, so the filter sits there;
    // eventFilter turns a double-click into the status window.
    status_box_->viewport()->installEventFilter(this);

    product_label_ = new QLabel(QString::fromLatin1(product_label), central_);
    product_label_->setObjectName(QStringLiteral("Lbl_KS_logger"));
    product_label_->setFont(ui::role_font(product_label_->font(), ui::text_role::product_label));
    product_label_->installEventFilter(this);
    time_range_heading_ = ui::plain_label(QStringLiteral("Chart time range:"), QStringLiteral("time_range_heading"), central_);
    // Four buttons, one for each of the first four time_ranges entries; k is captured so each
    // click selects its own range.
    for (int k = 0; k < 4; ++k) {
        auto* o = new QRadioButton(QString::fromLatin1(time_ranges[static_cast<size_t>(k)].caption), central_);
        o->setObjectName(indexed_name("opt_res", k));
        connect(o, &QRadioButton::clicked, this, [this, k] { select_time_range(k); });
        time_range_buttons_[static_cast<size_t>(k)] = o;
    }
    // setChecked does not emit clicked, so this only marks the first button; the charts' span
    // changes only when the operator picks a range.
    time_range_buttons_[0]->setChecked(true);
}

void main_window::build_menus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file"));
    QAction* prt = file->addAction(QStringLiteral("&Print"));
    prt->setObjectName(QStringLiteral("prt"));
    connect(prt, &QAction::triggered, this, [this] {
        // The dialog is built anew each time; printplot is handed in as the callback for printing
        // the slot the operator chooses.
        print_selection_dialog dialog(st_.globals(), st_.channels(), print_selection_, [this](int slot) { printplot(slot); }, this);
        exec_window_modal(dialog);
    });
    QAction* journal = file->addAction(QStringLiteral("Alarm &journal"));
    journal->setObjectName(QStringLiteral("alarm_journal"));
    connect(journal, &QAction::triggered, this, &main_window::open_alarm_journal);
    file->addSeparator();
    add_login_menu(*file);
    file->addSeparator();
    quit_action_ = file->addAction(QStringLiteral("E&xit"));
    quit_action_->setObjectName(QStringLiteral("Quit"));
    // Exit calls close, so it goes through closeEvent and the station's close request like the
    // window's close button.
    connect(quit_action_, &QAction::triggered, this, &QWidget::close);

    QMenu* setup_menu = menuBar()->addMenu(QStringLiteral("&Setup"));
    setup_menu->setObjectName(QStringLiteral("Setup_menue"));
    setup_action_ = setup_menu->addAction(QStringLiteral("Setup preferences"));
    setup_action_->setObjectName(QStringLiteral("setup"));
    connect(setup_action_, &QAction::triggered, this, [this] {
        // permitted is false when the current user may not set up and the login is declined or
        // fails, and then the dialog does not open.
        if (!permitted(action::setup))
            return;
        setup_dialog dialog({st_.globals(), st_.settings(), st_.channels(), st_.ini(), st_.menus(), st_.prompts(),
                         [this](int trace, bool visible) {
                             // Only configured panels are touched: the loop stops at the smaller
                             // of sensor_count and channel_count.
                             for (int i = 0; i < st_.globals().sensor_count && i < channel_count; ++i)
                                 panel(i).chart()->set_trace_visible(trace, visible);
                         },
                         choose_directory_window_modal,
                         [this] {
                             for (int i = 0; i < st_.globals().sensor_count && i < channel_count; ++i)
                                 panel(i).set_relay_texts(st_.channels()[i]);
                         }},
                        this);
        exec_window_modal(dialog);
    });
    QAction* scale = setup_menu->addAction(QStringLiteral("Setup scales"));
    scale->setObjectName(QStringLiteral("setup_scale"));
    connect(scale, &QAction::triggered, this, [this] {
        if (!permitted(action::polar_scales))
            return;
        polar_scale_dialog dialog(st_.settings(), st_.globals(), st_.ini(), this);
        exec_window_modal(dialog);
    });
    QAction* passwd = setup_menu->addAction(QStringLiteral("Setup password"));
    passwd->setObjectName(QStringLiteral("setup_passwd"));
    connect(passwd, &QAction::triggered, this, [this] {
        if (!permitted(action::security_settings))
            return;
        password_change logic(st_.ini());
        password_dialog dialog(logic, st_.prompts(), this);
        exec_window_modal(dialog);
    });
    QAction* test_sound = setup_menu->addAction(QStringLiteral("Test alarm sound"));
    test_sound->setObjectName(QStringLiteral("test_alarm_sound"));
    connect(test_sound, &QAction::triggered, this, [this] { alarm_window_->sound().test_sound(); });
    QAction* tcp = setup_menu->addAction(QStringLiteral("Setup Modbus TCP/IP"));
    tcp->setObjectName(QStringLiteral("setup_tcp"));
    connect(tcp, &QAction::triggered, this, &main_window::open_tcp_setup);

    QMenu* start = menuBar()->addMenu(QStringLiteral("S&tart/Stop Log"));
    start->setObjectName(QStringLiteral("start"));
    start_stop_all_action_ = start->addAction(QStringLiteral("Start all channels"));
    start_stop_all_action_->setObjectName(QStringLiteral("startstop"));
    // A stop asks through the protected stop; a start asks here.
    connect(start_stop_all_action_, &QAction::triggered, this, [this] {
        // When logging is active the click is a stop and reaches startstop without a login here.
        if (st_.globals().logging_active || permitted(action::start_logging))
            st_.control().startstop();
    });
    start->addSeparator();
    for (int i = 0; i < channel_count; ++i) {
        // The caption is only a placeholder; mirror_menus replaces it and the enabled state from
        // the menu model.
        QAction* a = start->addAction(QStringLiteral("Start channel ") + QString::number(i + 1));
        a->setObjectName(indexed_name("start_channel", i));
        connect(a, &QAction::triggered, this, [this, i] {
            // The same rule per channel: a started channel is stopped without asking, a stopped
            // one needs start_logging.
            if (st_.globals().channel_started[i] || permitted(action::start_logging))
                st_.control().start_channel(i);
        });
        start_channel_actions_[static_cast<size_t>(i)] = a;
    }
    QMenu* alarms = menuBar()->addMenu(QStringLiteral("A&larms"));
    alarms->setObjectName(QStringLiteral("alarms"));
    QAction* list = alarms->addAction(QStringLiteral("Alarm &list"));
    list->setObjectName(QStringLiteral("alarm_list"));
    list->setShortcut(QKeySequence(Qt::Key_F9));
    connect(list, &QAction::triggered, this, [this] {
        alarm_list_window_->show_without_focus();
        // Asked for: the operator means to work in it.
        alarm_list_window_->activateWindow();
    });
    // The returned per-channel menus are kept in system_menus_ so set_up_panels can enable just
    // the configured sensors.
    system_menus_ = add_view_menu(*menuBar(), {[this] { open_status_window(); }, [this] { open_software_info(); },
                                               [this](int slot) { chart_clicked(slot); },
                                               [this](int slot) { detail_->open_for(slot); },
                                               [this](int slot) { panel(slot).set_thermo_label(st_.toggle_thermo_display(slot)); },
                                               [this](int slot) { inhibit_restart_requested(slot); },
                                               [this] { st_.access().lock_screen(); }});
    QAction* about = menuBar()->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, [this] {
        about_dialog dialog(this);
        exec_window_modal(dialog);
    });
}

// Short-circuit: the login prompt appears only when may is false, and its answer then decides.
bool main_window::permitted(action what) { return st_.access().may(what) || login_prompt_(what); }

void main_window::add_login_menu(QMenu& file)
{
    // The three actions are kept as members because mirror_login enables and disables them on
    // every login or users change.
    QAction* log_in = log_in_action_ = file.addAction(QStringLiteral("&Log in..."));
    log_in->setObjectName(QStringLiteral("log_in"));
    log_in->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // nullopt asks for any login rather than one for a given action; the answer is not needed
    // here.
    connect(log_in, &QAction::triggered, this, [this] { login_prompt_(std::nullopt); });
    QAction* log_out = log_out_action_ = file.addAction(QStringLiteral("Log &out"));
    log_out->setObjectName(QStringLiteral("log_out"));
    log_out->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    connect(log_out, &QAction::triggered, this, [this] { st_.access().log_out(QStringLiteral("logged out")); });
    QAction* users = users_action_ = file.addAction(QStringLiteral("&Users..."));
    users->setObjectName(QStringLiteral("users"));
    connect(users, &QAction::triggered, this, &main_window::open_users_window);
}

void main_window::mirror_login()
{
    const access_control& a = st_.access();
    login_status_->setText(a.login_text());
    login_status_->setVisible(true);
    // Logging in and managing users need accounts to exist; logging out needs someone logged in.
    log_in_action_->setEnabled(a.accounts());
    log_out_action_->setEnabled(a.logged_in().has_value());
    users_action_->setEnabled(a.accounts());
}

// The users window is created on first use and reused after that; the permission is asked again on
// every opening.
void main_window::open_users_window()
{
    if (!permitted(action::manage_users))
        return;
    if (!users_window_)
        users_window_ = new users_window(st_.access(), this);
    users_window_->show();
    users_window_->raise();
}

void main_window::open_alarm_journal()
{
    // Without a journal in the station the menu entry does nothing.
    if (!st_.journal())
        return;
    // An existing journal window is refreshed instead of rebuilt, so only the first opening
    // creates it.
    if (journal_window_)
        journal_window_->refresh();
    else
        journal_window_ = new journal_window(*st_.journal(), st_.clk(), this);
    journal_window_->show();
    journal_window_->raise();
}

void main_window::set_up_panels()
{
    // Runs once the station's configuration is known; menus and panels past sensor_count are
    // disabled or set up as unused.
    const station_settings& s = st_.settings();
    const int count = st_.globals().sensor_count;
    for (int i = 0; i < channel_count; ++i)
        system_menus_[static_cast<size_t>(i)]->setEnabled(i < count);
    for (int i = 0; i < channel_count; ++i) {
        if (i < count)
            panel(i).set_up_configured(st_.channels()[i], s.xy_tha != 0, s.xy_tmv != 0, s.xy_theff != 0, s.xy_theff_AC != 0);
        else
            panel(i).set_up_unused();
    }
    setWindowTitle(QStringLiteral(" Orvana / Kestra Data Logger  ") + QString::fromLatin1(version_text));
    // Recorded before mirroring, so the measurement logs start from the charts as freshly
    // configured.
    record_chart_presentations();
    mirror_menus();
    // mirror_panel copies only models flagged as changed, so unchanged panels are left alone.
    for (int i = 0; i < channel_count; ++i)
        mirror_panel(i);
    mirror_status_bar();
    // The installed systems take the room of those that are not.
    lay_out();
}

void main_window::mirror_menus()
{
    // Copies the menu model straight into the actions; the model alone decides the captions and
    // which entries are usable.
    const menu_model& m = st_.menus();
    start_stop_all_action_->setText(m.startstop_caption);
    setup_action_->setVisible(m.setup_visible);
    quit_action_->setEnabled(m.quit_enabled);
    for (int i = 0; i < channel_count; ++i) {
        start_channel_actions_[static_cast<size_t>(i)]->setText(m.start_channel_caption[i]);
        start_channel_actions_[static_cast<size_t>(i)]->setEnabled(m.start_channel_enabled[i]);
    }
}

void main_window::panel_changed(int slot)
{
    // Signals for slots out of range are ignored rather than passed to panel, which would throw.
    if (!is_channel_index(slot))
        return;
    // A frame may change its panel several times; the repaint waits until the core's handler is
    // through and then shows the model once, as it stands.
    bool& queued = panel_repaint_queued_[static_cast<size_t>(slot)];
    if (queued)
        return;
    queued = true;
    QMetaObject::invokeMethod(
        this,
        [this, slot] {
            // The flag is cleared before mirroring, so a change made while the panel is mirrored
            // queues one more repaint instead of being lost; three changes in one frame still give
            // a single repaint.
            panel_repaint_queued_[static_cast<size_t>(slot)] = false;
            mirror_panel(slot);
        },
        Qt::QueuedConnection);
}

void main_window::mirror_panel(int slot)
{
    panel_model& m = st_.panels().at(slot);
    // The changed flag is cleared only after the panel shows the model, so a model that was never
    // mirrored stays flagged.
    if (!m.changed)
        return;
    panel(slot).mirror(m);
    m.changed = false;
}

void main_window::mirror_status_bar()
{
    station_panels& panels = st_.panels();
    // Same pattern as the panels: nothing is copied unless the core flagged the status-bar text.
    if (!panels.status_bar_changed)
        return;
    status_bar_label_->setText(panels.status_bar_text);
    panels.status_bar_changed = false;
}

void main_window::resync_status_text()
{
    // The core dropped the front of its text: drop as much from the front of the box. Setting
    // the whole text anew would throw the view back to the oldest line and keep later alarm
    // lines out of sight.
    const QString& kept = st_.status().text();
    // The core separates lines with CR LF while the box counts one character per line break, and
    // the box's character count includes one closing separator. Example: kept "a\r\nb\r\n" is 6
    // chars, minus 2 pairs gives 4, minus the trailing break gives 3 ("a\nb"); a box holding
    // "x\na\nb" counts 6, minus 1 is 5, so 2 characters, "x\n", are removed.
    qsizetype kept_chars = kept.size() - kept.count(QStringLiteral("\r\n"));
    if (kept.endsWith(QStringLiteral("\r\n")))
        --kept_chars;
    const qsizetype shown_chars = status_box_->document()->characterCount() - 1;
    // Nothing is removed when the box already holds no more than the core kept.
    if (shown_chars <= kept_chars)
        return;
    QTextCursor front(status_box_->document());
    front.setPosition(static_cast<int>(shown_chars - kept_chars), QTextCursor::KeepAnchor);
    front.removeSelectedText();
    // After the cut the view goes to the end so the newest lines, alarm lines among them, stay in
    // sight.
    status_box_->moveCursor(QTextCursor::End);
    status_box_->ensureCursorVisible();
}

void main_window::chart_sample_ready(int slot, const chart_sample& sample)
{
    if (!is_channel_index(slot))
        return;
    // The sample is stamped with the station clock at arrival, the same clock that
    // follow_clock_step follows.
    const qint64 now_ms = st_.clk().now().toMSecsSinceEpoch();
    // While a refill runs it may take the live sample itself; when it does, the panel does not get
    // it a second time.
    if (refill_ && refill_->hold_live(slot, sample, now_ms))
        return;
    panel(slot).append_sample(sample, now_ms);
}

void main_window::refill_charts()
{
    // Any earlier refill is replaced; the refill reaches the charts and appends samples only
    // through these two functions.
    refill_ = std::make_unique<chart_refill>(
        [this](int slot) { return panel(slot).chart(); },
        [this](int slot, const chart_sample& sample, qint64 at_ms) { panel(slot).append_sample(sample, at_ms); });
    // The jobs are built from the stored configuration and the station time at this moment.
    refill_->start(backfill_jobs(st_.ini(), st_.globals(), st_.settings(), st_.clk().now()));
}

void main_window::show_polar_curve(int channel, const polar_curve& curve)
{
    // Only traces 1 and 2 exist on the XY plot; any other trace number or slot is ignored.
    if (!is_channel_index(channel) || curve.trace < 1 || curve.trace > 2)
        return;
    ui::xy_plot* plot = panel(channel).xy();
    plot->clear_trace(curve.trace);
    for (const polar_point& p : curve.points)
        plot->add_point(curve.trace, p.x, p.y);
    // Both axes get the same minimum and span, so the curve is drawn on equal scales.
    plot->set_x_axis(curve.axis_min, curve.axis_span);
    plot->set_y_axis(curve.axis_min, curve.axis_span);
    // The model knows the trace is shown again, so the next mirror keeps it.
    panel_model& m = st_.panels().at(channel);
    (curve.trace == 1 ? m.xy_trace1_visible : m.xy_trace2_visible) = curve.visible;
    plot->set_trace_visible(curve.trace, curve.visible);
}

void main_window::select_time_range(int k)
{
    // An index outside time_ranges is ignored, so a stray call cannot read past the table.
    if (k < 0 || k >= static_cast<int>(time_ranges.size()))
        return;
    for (int i = 0; i < channel_count; ++i)
        panel(i).chart()->set_time_span_days(time_ranges[static_cast<size_t>(k)].span_days);
    st_.set_chart_span_days(time_ranges[static_cast<size_t>(k)].span_days);
    record_chart_presentations();
}

void main_window::record_chart_presentations()
{
    // The measurement logs describe each chart as it is drawn here.
    for (int i = 0; i < channel_count; ++i)
        st_.charts().at(i) = panel(i).chart()->presentation();
}

void main_window::chart_clicked(int slot)
{
    if (!is_channel_index(slot))
        return;
    chart_hold& h = chart_holds_[static_cast<size_t>(slot)];
    // click returns whether the chart is now held; the timer runs only while it is.
    const bool held = h.click();
    panel(slot).chart()->set_hold(held);
    QTimer* t = chart_hold_timers_[static_cast<size_t>(slot)];
    if (held)
        t->start();
    else
        t->stop();
}

void main_window::chart_hold_tick(int slot)
{
    if (!is_channel_index(slot))
        return;
    chart_hold& h = chart_holds_[static_cast<size_t>(slot)];
    // When tick reports that the hold is over, the chart is released and the timer stops until the
    // next click.
    if (!h.tick()) {
        panel(slot).chart()->set_hold(false);
        chart_hold_timers_[static_cast<size_t>(slot)]->stop();
    }
}

void main_window::set_enlarged(int slot, bool enlarged)
{
    // Callers pass slots they have already checked; the flag lives in the channel settings, where
    // lay_out reads it.
    st_.channels()[slot].xy_enlarged = enlarged;
    panel(slot).zoom_button()->setText(enlarged ? QStringLiteral("Reduce XY graph") : QStringLiteral("Enlarge XY graph"));
}

void main_window::toggle_zoom(int slot)
{
    if (!is_channel_index(slot))
        return;
    const bool enlarge = !st_.channels()[slot].xy_enlarged;
    // An enlarged chart covers its row: the other one of the row gives way, or both would hide
    // each other.
    const int neighbour = row_neighbour(panel_grid_for(st_.globals().sensor_count), slot);
    // Only enlarging pushes the neighbour back; reducing leaves it as it is.
    if (enlarge && neighbour >= 0)
        set_enlarged(neighbour, false);
    set_enlarged(slot, enlarge);
    lay_out();
}

void main_window::cancel_enlargements()
{
    for (int i = 0; i < channel_count; ++i) {
        if (st_.channels()[i].xy_enlarged)
            set_enlarged(i, false);
    }
}

void main_window::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Any resize drops every enlargement before laying out, so an enlarged chart never keeps a
    // size worked out for the old width.
    cancel_enlargements();
    lay_out();
}

void main_window::lay_out()
{
    const int W = central_->width();
    const int H = central_->height();
    const int T = status_text_height;
    // The panels get the height left above the status box and a fixed margin of 35.
    const int panels_h = H - (T + 4) - 35;
    const panel_grid grid = panel_grid_for(st_.globals().sensor_count);
    // Example: a width of 1280 over 2 columns gives 640 per column; with panels_h 600 and 3 rows
    // in the column, each row is 200 high, so the cell in row 1, column 1 starts at x 640, y 200.
    const int column_w = W / grid.columns;
    std::array<QRect, channel_count> charts{};
    int bottom = 4;
    for (int i = 0; i < channel_count; ++i) {
        sensor_panel& p = panel(i);
        const panel_cell& c = grid.cells[static_cast<size_t>(i)];
        p.frame()->setVisible(c.shown);
        if (!c.shown) {
            p.chart()->hide();
            continue;
        }
        // Rows are divided per column, so a column with fewer panels gives each of them more
        // height.
        const int row_h = panels_h / c.rows_in_column;
        const int x = c.column * column_w;
        const int y = c.row * row_h;
        // split_panel_row divides the row between the frame and its chart; when the frame gets
        // less than its full height the panel switches to its compact form.
        const panel_row r = split_panel_row(row_h, p.full_frame_height(), p.least_frame_height(), chart_least_height);
        p.set_compact(r.frame < p.full_frame_height());
        p.frame()->setGeometry(x + 2, y, column_w - 4, r.frame);
        charts[static_cast<size_t>(i)] = QRect(x + 2, y + r.frame + 2, column_w - 4, r.chart);
        p.chart()->setGeometry(charts[static_cast<size_t>(i)]);
        p.chart()->show();
        // bottom ends under the tallest shown column, and the status box starts there.
        bottom = std::max(bottom, c.rows_in_column * row_h + 4);
    }
    // A second pass, after every chart has its normal place, so an enlarged chart is raised above
    // the others and its neighbour's chart is hidden.
    for (int i = 0; i < channel_count; ++i) {
        if (!st_.channels()[i].xy_enlarged || !grid.cells[static_cast<size_t>(i)].shown)
            continue;
        sensor_panel& p = panel(i);
        const QRect& normal = charts[static_cast<size_t>(i)];
        // Over both columns of its row, 125 taller, covering the frame below it.
        p.chart()->setGeometry(grid.cells[static_cast<size_t>(i)].column == 0 ? 2 : 20, normal.top(), W - 25, normal.height() + 125);
        p.chart()->raise();
        const int neighbour = row_neighbour(grid, i);
        if (neighbour >= 0)
            panel(neighbour).chart()->hide();
    }
    // A 230-pixel column right of the status box holds the product label, the heading and the
    // range buttons in two rows of two: k = 3 goes to x W - 130, y bottom + 66.
    const int side = 230;
    status_box_->setGeometry(2, bottom, W - side - 8, std::max(40, H - bottom - 2));
    product_label_->setGeometry(W - side, bottom, side - 4, 20);
    time_range_heading_->setGeometry(W - side, bottom + 24, side - 4, 18);
    for (int k = 0; k < 4; ++k)
        time_range_buttons_[static_cast<size_t>(k)]->setGeometry(W - side + (k % 2) * 100, bottom + 44 + (k / 2) * 22, 96, 20);
}

bool main_window::eventFilter(QObject* watched, QEvent* event)
{
    // Only double-clicks on the status viewport and the product label are taken; returning true
    // keeps them from the watched widget.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == status_box_->viewport()) {
            open_status_window();
            return true;
        }
        if (watched == product_label_) {
            open_software_info();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void main_window::open_status_window()
{
    // The status window reads the core's status text directly and runs modal to this window.
    status_text_window dialog(st_.status(), this);
    exec_window_modal(dialog);
}

void main_window::open_software_info()
{
    software_info_dialog dialog(this);
    exec_window_modal(dialog);
}

void main_window::inhibit_restart_requested(int slot)
{
    if (!is_channel_index(slot))
        return;
    // The permission comes first, then a confirmation naming the system as "Sensor N: location"
    // with N counted from 1.
    if (!permitted(action::inhibit_restart))
        return;
    const QString system = QStringLiteral("Sensor ") + QString::number(slot + 1) + QStringLiteral(": ") + st_.channels()[slot].location;
    if (st_.prompts().ask_inhibit_restart(slot, system))
        st_.restart_alarm_inhibit(slot);
}

void main_window::diagram_requested(int slot, bool thermo)
{
    // Only the parameters_not_loaded outcome gets a message; every other outcome of open_for is
    // left to the bar window.
    if ((thermo ? thermo_bars_ : speed_bars_)->open_for(slot) == diagram_open_result::parameters_not_loaded)
        show_parameters_not_loaded(st_.prompts());
}

void main_window::show_alarm_window()
{
    // Hidden, not closed: they stay open for their systems and come back with their buttons.
    const station_globals& g = st_.globals();
    if (g.bar_window_open)
        speed_bars_->hide();
    if (g.thermo_bar_window_open)
        thermo_bars_->hide();
    if (g.polar_window_open)
        detail_->hide();
    // A window of its own gets no place from this one: each alarm appears over its middle.
    if (!alarm_window_->isVisible())
        alarm_window_->move(geometry().center() - alarm_window_->rect().center());
    alarm_window_->open_window();
}

void main_window::show_sound_problems()
{
    // The warning label is a permanent widget in the status bar, styled as a red alert.
    sound_warning_ = new QLabel(this);
    sound_warning_->setObjectName(QStringLiteral("sound_warning"));
    sound_warning_->setStyleSheet(QStringLiteral("QLabel { background: #FF0000; color: #FFFFFF; font-weight: bold; padding: 0 6px; }"));
    statusBar()->addPermanentWidget(sound_warning_);
    alarm_sound& sound = alarm_window_->sound();
    connect(&sound, &alarm_sound::problem_changed, this, &main_window::set_sound_warning);
    // The output is checked once and the current problem applied directly, so the label is right
    // before any problem_changed signal.
    sound.check_output();
    set_sound_warning(sound.problem());
}

void main_window::set_sound_warning(const QString& problem)
{
    // An empty warning text hides the label; any other text shows it.
    const QString text = sound_warning_text(problem);
    sound_warning_->setText(text);
    sound_warning_->setVisible(!text.isEmpty());
    // The alarm list gets the same text when it exists, so both windows show the same warning.
    if (alarm_list_window_)
        alarm_list_window_->set_sound_warning(text);
}

void main_window::open_tcp_setup()
{
    if (!permitted(action::tcp_setup))
        return;
    // Like the users window, created on first use and then shown and raised again; permission is
    // asked every time.
    if (!tcp_setup_)
        tcp_setup_ = new tcp_setup_window(st_.gateway(), st_.prompts(), this);
    tcp_setup_->show();
    tcp_setup_->raise();
}

void main_window::printplot(int slot)
{
    if (!is_channel_index(slot))
        return;
    QPrinter printer(QPrinter::HighResolution);
    prepare_chart_printer(printer);
    QPrintDialog dialog(&printer, this);
    // A cancelled print dialog prints nothing.
    if (exec_window_modal(dialog) != QDialog::Accepted)
        return;
    // The page carries comments built from the slot and the channel's location.
    print_chart_page(printer, *panel(slot).chart(), chart_page_comments(slot, st_.channels()[slot].location), st_.prompts());
}

void main_window::closeEvent(QCloseEvent* event)
{
    // The station decides whether closing is allowed; when it agrees, the whole application exits
    // with code 0, otherwise the close is ignored and the window stays.
    if (st_.request_close()) {
        event->accept();
        QApplication::exit(0);
        return;
    }
    event->ignore();
}

} // namespace kestra
