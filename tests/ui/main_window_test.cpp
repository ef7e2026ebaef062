// The main window over a whole station with fake ports: initial panels, what the core changes
// reaching the widgets, refresh, hold, zoom, the thermosignal label switch, the inhibit restart,
// the alarm window and the menus.
#include "main_window_fixture.h"
#include "support/trace_capture.h"
#include "ui/alarm/alarm_sound.h"
#include "ui/alarm/alarm_window.h"
#include "ui/main/main_window.h"
#include "ui/main/print_selection_dialog.h"
#include "ui/main/screen_check.h"
#include "ui/main/sensor_panel.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/numeric_display.h"
#include "ui/widgets/round_lamp.h"
#include "ui/widgets/trend_chart.h"
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

TEST_F(window_fixture, configured_and_unused_panels_start_as_designed)
{
    // The fixture installs two systems, so slots 0 and 1 get "number: location" titles from the
    // ini, and slot 2 shows as not installed and disabled.
    EXPECT_EQ(child<QGroupBox>(QStringLiteral("Frame_sensor(0)"))->title(), QStringLiteral("1: Engine 1"));
    EXPECT_EQ(child<QGroupBox>(QStringLiteral("Frame_sensor(2)"))->title(), QStringLiteral("not installed"));
    EXPECT_FALSE(child<QGroupBox>(QStringLiteral("Frame_sensor(2)"))->isEnabled());
    EXPECT_TRUE(child<QAction>(QStringLiteral("start_channel(1)"))->isEnabled());
    EXPECT_FALSE(child<QAction>(QStringLiteral("start_channel(2)"))->isEnabled());
    ui::trend_chart* chart = child<ui::trend_chart>(QStringLiteral("chart(0)"));
    EXPECT_EQ(chart->title(), QStringLiteral("1: Engine 1"));
    // The fixture's ini sets xy_tmv to 0 and the other trace flags to 1.
    EXPECT_FALSE(chart->trace_visible(3)) << "xy_tmv 0 hides the thermo voltage trace";
    EXPECT_TRUE(chart->trace_visible(0));
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Orvana / Kestra Data Logger  Version 2.09 "));
    // The inhibit label stays hidden until an inhibit is reported.
    EXPECT_FALSE(child<QLabel>(QStringLiteral("Lbl_alminhibit(0)"))->isVisibleTo(window.get()));
}

TEST_F(window_fixture, a_started_channel_refreshes_chart_and_instruments)
{
    child<QAction>(QStringLiteral("start_channel(0)"))->trigger();
    // Starting a single channel already turns the overall entry into a stop.
    EXPECT_EQ(child<QAction>(QStringLiteral("startstop"))->text(), QStringLiteral("Stop all channels"));
    EXPECT_EQ(child<QAction>(QStringLiteral("start_channel(0)"))->text(), QStringLiteral("Stop channel 1"));
    // The body gets its LRC and line end from frame(). The chart takes the reading only at the
    // core's refresh tick, and the window sees the result only after the posted calls run.
    ports[0]->receive(frame(":01" "8020" "1C20" "0000" "8064" "0190" "00C8"));
    st->chart_refresh_tick();
    let_queued_calls_run();
    EXPECT_EQ(child<ui::numeric_display>(QStringLiteral("digi_Thermo(0)"))->value(), 3);
    EXPECT_EQ(child<ui::trend_chart>(QStringLiteral("chart(0)"))->history().size(), 1u);
    // Chart 1 stays empty because nothing arrived on port 1.
    EXPECT_EQ(child<ui::trend_chart>(QStringLiteral("chart(1)"))->history().size(), 0u);
}

TEST_F(window_fixture, a_panel_change_by_the_core_reaches_the_widgets_without_a_timer)
{
    child<QAction>(QStringLiteral("startstop"))->trigger();
    ui::round_lamp* alarm_lamp = child<ui::round_lamp>(QStringLiteral("LED_Alarm(1)"));
    ui::round_lamp* other_lamp = child<ui::round_lamp>(QStringLiteral("LED_Alarm(0)"));
    // This is the same frame that raises the main alarm in the alarm window test below.
    ports[1]->receive(frame(":08" "V1.23" "0082" "0000" "0000" "00" "0000" "0000"));
    // The core queues the panel update; until the posted events run, the lamp keeps its old state.
    EXPECT_FALSE(alarm_lamp->is_on()) << "the repaint waits until the core's handler is through";
    let_queued_calls_run();
    EXPECT_TRUE(alarm_lamp->is_on());
    EXPECT_FALSE(other_lamp->is_on());
    // The window clears the panel's changed flag when it takes the update, so the same change is
    // not applied twice.
    EXPECT_FALSE(st->panels().at(1).changed) << "the window took the change";

    // The receive watchdog of a silent line: the status bar at once, the panel in the same turn.
    st->watchdog_tick(1);
    EXPECT_EQ(child<QLabel>(QStringLiteral("StatusBar"))->text(), QStringLiteral("Sensor 2 not connected"));
    let_queued_calls_run();
    EXPECT_FALSE(alarm_lamp->is_on());
}

TEST_F(window_fixture, a_menu_change_by_the_core_reaches_the_menu)
{
    // What --start-all does: the core starts the channels without the menu being used.
    st->control().startstop();
    EXPECT_EQ(child<QAction>(QStringLiteral("startstop"))->text(), QStringLiteral("Stop all channels"));
    EXPECT_EQ(child<QAction>(QStringLiteral("start_channel(1)"))->text(), QStringLiteral("Stop channel 2"));
    // The refused answer is consumed when start_channel(0) finds channel 1 running and asks to
    // stop it.
    prompts.stop_answer = false;
    st->control().start_channel(0);
    EXPECT_FALSE(child<QAction>(QStringLiteral("Quit"))->isEnabled()) << "a refused protected stop disables Exit";
}

TEST_F(window_fixture, nothing_polls_the_core)
{
    // Starts all channels first, so any timer that runs because channels are running would show up
    // as active.
    child<QAction>(QStringLiteral("startstop"))->trigger();
    // The chart refresh belongs to the core; the window's own timers run only when time drives
    // them (a held chart, a blinking alarm).
    for (const QTimer* t : window->findChildren<QTimer*>())
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString() << " every " << t->interval() << " ms";
}

// 700 lines of a three-digit number plus 95 'x' come to about 700 × 100 characters, far beyond
// status_text::max_chars.
TEST_F(window_fixture, the_status_text_follows_the_core_when_its_front_is_cut)
{
    const QString filler(98, QLatin1Char('x'));
    for (int k = 0; k < 700; ++k)
        st->status().append_line(QString::number(k).rightJustified(3, QLatin1Char('0')) + filler.left(95));
    auto* box = child<QPlainTextEdit>(QStringLiteral("Text_status"));
    window->show();
    // Lets the box take the appended lines and scroll before the checks.
    QCoreApplication::processEvents();
    EXPECT_GT(box->toPlainText().size(), status_text::max_chars) << "appending alone does not cut";
    ASSERT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
    // cap() cuts the front; the box has to mirror the result at once and not only on the next
    // append.
    st->status().cap();
    QString kept = st->status().text();
    // The core text uses CRLF and ends with a line break, while the box shows LF and no trailing
    // break.
    kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    kept.chop(1);
    EXPECT_EQ(box->toPlainText(), kept);
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum()) << "the view stays at the newest line";
    st->status().append_line(QStringLiteral("next"));
    EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("x\nnext"))) << "no blank line after a cut";
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum()) << "later lines scroll into view";
}

TEST_F(window_fixture, a_clicked_chart_holds_until_ten_hold_ticks)
{
    // A click holds the chart; it takes ten hold ticks, not nine, to release it.
    window->chart_clicked(1);
    ui::trend_chart* chart = child<ui::trend_chart>(QStringLiteral("chart(1)"));
    EXPECT_TRUE(chart->hold());
    for (int i = 0; i < 9; ++i)
        window->chart_hold_tick(1);
    EXPECT_TRUE(chart->hold());
    window->chart_hold_tick(1);
    EXPECT_FALSE(chart->hold());
}

TEST_F(window_fixture, enlarging_spans_the_row_and_a_resize_cancels_it)
{
    window->show();
    ui::trend_chart* chart = child<ui::trend_chart>(QStringLiteral("chart(1)"));
    const int normal = chart->width();
    // Slots 0 and 1 share a row, so enlarging chart 1 hides chart 0 and widens chart 1 beyond 1.5
    // times its normal width.
    child<QPushButton>(QStringLiteral("cmd_zoom_xy(1)"))->click();
    EXPECT_TRUE(st->channels()[1].xy_enlarged);
    EXPECT_GT(chart->width(), normal * 3 / 2);
    EXPECT_FALSE(child<ui::trend_chart>(QStringLiteral("chart(0)"))->isVisible()) << "the other chart of its row";
    EXPECT_EQ(child<QPushButton>(QStringLiteral("cmd_zoom_xy(1)"))->text(), QStringLiteral("Reduce XY graph"));
    // Any resize, even a smaller one, cancels the enlargement and restores the button text.
    window->resize(1270, 1000);
    QApplication::processEvents();
    EXPECT_FALSE(st->channels()[1].xy_enlarged);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("cmd_zoom_xy(1)"))->text(), QStringLiteral("Enlarge XY graph"));
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(0)"))->isVisible());
}

TEST_F(window_fixture, chart_and_zoom_handlers_ignore_a_slot_outside_the_panels)
{
    // -1 and channel_count lie just outside the slots. Neither a hold nor a zoom may touch any
    // channel.
    for (int slot : {-1, channel_count}) {
        window->chart_clicked(slot);
        window->toggle_zoom(slot);
    }
    for (int i = 0; i < channel_count; ++i)
        EXPECT_FALSE(st->channels()[i].xy_enlarged);
}

TEST_F(window_fixture, enlarging_both_charts_of_a_row_shows_the_one_enlarged_last)
{
    window->show();
    // Enlarging 1 after 0 drops 0's enlargement and hides chart 0; toggling 1 again brings both
    // back.
    window->toggle_zoom(0);
    window->toggle_zoom(1);
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(1)"))->isVisible());
    EXPECT_FALSE(child<ui::trend_chart>(QStringLiteral("chart(0)"))->isVisible());
    EXPECT_FALSE(st->channels()[0].xy_enlarged);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("cmd_zoom_xy(0)"))->text(), QStringLiteral("Enlarge XY graph"));
    window->toggle_zoom(1);
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(0)"))->isVisible());
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(1)"))->isVisible());
}

TEST_F(window_fixture, double_clicking_the_thermo_label_switches_and_stores_it)
{
    // The stored key uses the 1-based system number, so slot 1 writes th_dig_val 2.
    double_click(child<QLabel>(QStringLiteral("Label4(1)")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label4(1)"))->text(), QStringLiteral("Teff %DCA"));
    EXPECT_EQ(st->ini().read_setting(QStringLiteral("th_dig_val 2")), QStringLiteral("1"));
}

TEST_F(window_fixture, inhibit_restart_is_confirmed_then_sent_to_its_evaluator)
{
    QLabel* label = child<QLabel>(QStringLiteral("Lbl_alminhibit(1)"));
    // Cancel first: the question is asked and nothing goes to the port. Then confirm: the second
    // question is recorded for the same slot, and the command is written.
    prompts.inhibit_restart_answer = false;
    double_click(label);
    EXPECT_TRUE(ports[1]->written.isEmpty()) << "cancel sends nothing";
    prompts.inhibit_restart_answer = true;
    double_click(label);
    EXPECT_EQ(prompts.inhibit_restart_questions, (std::vector<int>{1, 1}));
    EXPECT_EQ(prompts.inhibit_restart_systems.value(0), QStringLiteral("Sensor 2: Engine 2")) << "the question names its system";
    EXPECT_EQ(ports[1]->written, QByteArray(":80092f\r\n"));
}

TEST_F(window_fixture, a_main_alarm_opens_one_window_with_the_system_line)
{
    child<QAction>(QStringLiteral("startstop"))->trigger();
    // The line shows only the first 25 characters of the location ("Engine 2 with a very long"),
    // then two spaces and the alarm text.
    st->channels()[1].location = QStringLiteral("Engine 2 with a very long location name");
    ports[1]->receive(frame(":08" "V1.23" "0082" "0000" "0000" "00" "0000" "0000"));
    alarm_window& alert = window->alarm();
    EXPECT_TRUE(alert.isVisible());
    EXPECT_TRUE(st->globals().alarm_window_open);
    EXPECT_EQ(alert.findChild<QLabel*>(QStringLiteral("lbl_inst1(1)"))->text(),
              QStringLiteral("Engine 2 with a very long  Mainalarm DC"));
    // Acknowledging hides the window and logs the operator's confirmation in the status text.
    alert.findChild<QPushButton*>(QStringLiteral("CmdAck"))->click();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_TRUE(st->status().text().contains(QStringLiteral("Mainalarm confirmed by operator!")));
}

TEST(screen_check, passes_from_1272_by_937)
{
    // The bounds are inclusive: 1272×937 passes, while one dot less in either width or height
    // fails. The warning text still asks for 1280×1024.
    EXPECT_TRUE(screen_large_enough(QSize(1272, 937)));
    EXPECT_FALSE(screen_large_enough(QSize(1271, 1024)));
    EXPECT_FALSE(screen_large_enough(QSize(1280, 936)));
    EXPECT_EQ(screen_warning_text(QSize(1024, 768)),
              QStringLiteral("Resolution is actual 1024 x 768dots\nScreen does not fulfil the minimum requirements !\n\n"
                             "It must have at least 1280 x 1024 dots !"));
}

// The warning holds up nothing: it is open while the start-up goes on, and its answer comes later.
// Cancel closes the window as its close button does (the main window then runs the shutdown rule).
TEST(screen_check, the_small_screen_warning_waits_for_nobody_and_cancel_closes_the_window)
{
    kestra::test::trace_capture trace;
    QWidget window;
    window.show();
    // A screen that is large enough gets no box at all.
    EXPECT_EQ(show_screen_warning(QSize(1272, 937), &window), nullptr);
    // Each button is tried on a new box: Ok leaves the window open, and Cancel closes it.
    for (const auto button : {QMessageBox::Ok, QMessageBox::Cancel}) {
        QMessageBox* box = show_screen_warning(QSize(1024, 768), &window);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        EXPECT_EQ(box->text(), screen_warning_text(QSize(1024, 768)));
        EXPECT_TRUE(window.isVisible());
        box->button(button)->click();
        EXPECT_EQ(window.isVisible(), button == QMessageBox::Ok);
    }
}

#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/polar_detail_window.h"

TEST_F(window_fixture, diagram_buttons_wait_for_the_parameters)
{
    // Without loaded parameters the button only brings one message, and no diagram opens.
    child<QPushButton>(QStringLiteral("Cmd_diagramm(1)"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Message"));
    EXPECT_FALSE(window->speed_bars().isVisible());
    st->channels()[1].params_loaded = true;
    st->channels()[1].NUMZYL = 6;
    child<QPushButton>(QStringLiteral("Cmd_diagramm2(1)"))->click();
    // With parameters loaded, the thermo bars open for slot 1. The globals hold its 1-based
    // number, 2, until the window closes and resets it to 0.
    EXPECT_TRUE(window->thermo_bars().isVisible());
    EXPECT_EQ(st->globals().thermo_bar_sensor, 2);
    window->thermo_bars().close();
    EXPECT_EQ(st->globals().thermo_bar_sensor, 0);
}

#include <QDialog>

TEST_F(window_fixture, every_menu_opens_its_dialog)
{
    window->show();
    struct row {
        const char* action;
        const char* dialog;
    };
    // Each row pairs a menu action's object name with the object name of the dialog it has to
    // open.
    for (const row r : {row{"setup", "frmSetup"}, row{"setup_scale", "frmscale_polar"}, row{"setup_passwd", "frmpwd"},
                        row{"prt", "frmselectprint"}, row{"about", "frmSplash"}, row{"status_window", "frmstatustext"},
                        row{"software_info", "Frmlog"}}) {
        QString opened;
        // The dialog is modal: look at it from inside its own loop, then close it.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
            }
        });
        child<QAction>(QString::fromLatin1(r.action))->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(r.dialog)) << r.action;
    }
    // The TCP window is modeless: made on first use, then shown again, never a second one.
    child<QAction>(QStringLiteral("setup_tcp"))->trigger();
    QWidget* tcp = child<QWidget>(QStringLiteral("FrmSetupTCP"));
    ASSERT_NE(tcp, nullptr);
    EXPECT_TRUE(tcp->isVisible());
    tcp->hide();
    // A second trigger shows the same hidden window, and the count below proves no second one was
    // made.
    child<QAction>(QStringLiteral("setup_tcp"))->trigger();
    EXPECT_TRUE(tcp->isVisible());
    EXPECT_EQ(window->findChildren<QWidget*>(QStringLiteral("FrmSetupTCP")).size(), 1);
}

// A location is the operator's text: "&" is no shortcut mark and "<b>" no markup, wherever it shows.
TEST_F(window_fixture, a_location_shows_as_typed_in_frame_title_print_options_and_alarm_line)
{
    const QString typed = QStringLiteral("Oil & <b>Gas</b>");
    st->channels()[0].location = typed;
    window->set_up_panels();
    const QString title = child<QGroupBox>(QStringLiteral("Frame_sensor(0)"))->title();
    // The frame title doubles the & so no shortcut is taken from it, and the <b> is kept as text.
    EXPECT_TRUE(QKeySequence::mnemonic(title).isEmpty()) << title.toStdString();
    EXPECT_EQ(title, QStringLiteral("1: Oil && <b>Gas</b>"));

    int16_t selection = 0;
    print_selection_dialog print(st->globals(), st->channels(), selection, [](int) {});
    const QString option = print.findChild<QRadioButton*>(QStringLiteral("optPrint(0)"))->text();
    EXPECT_TRUE(QKeySequence::mnemonic(option).isEmpty()) << option.toStdString();

    // The alarm line must be plain text so <b> shows as typed.
    window->alarm().show_alarm_line(0, QStringLiteral("KS 1: ") + typed + QStringLiteral("  Mainalarm DC"));
    auto* line = window->alarm().findChild<QLabel*>(QStringLiteral("lbl_inst1(0)"));
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->text(), QStringLiteral("KS 1: Oil & <b>Gas</b>  Mainalarm DC"));
}

TEST_F(window_fixture, each_percent_label_reads_into_the_digits_it_qualifies)
{
    window->show();
    QCoreApplication::processEvents();
    const std::pair<const char*, const char*> pairs[] = {{"Lbl_dc_percent(0)", "dig_sens(0)"},
                                                         {"lbl_aimplevel(0)", "dig_sens2(0)"}};
    int previous_row = -1;
    for (const auto& [label_name, digits_name] : pairs) {
        const QRect label = child<QWidget>(QString::fromLatin1(label_name))->geometry();
        const QRect digits = child<QWidget>(QString::fromLatin1(digits_name))->geometry();
        // Each label must stand left of its digits with centres within 3 px vertically, and the DC
        // row must lie above the impulse level row.
        EXPECT_LE(label.right(), digits.left()) << label_name << " stands left of " << digits_name;
        EXPECT_LE(std::abs(label.center().y() - digits.center().y()), 3) << label_name << " on the row of " << digits_name;
        EXPECT_GT(digits.center().y(), previous_row) << "DC first, impulse level second";
        previous_row = digits.center().y();
    }
}

TEST_F(window_fixture, the_time_range_buttons_have_a_heading_above_them)
{
    window->show();
    auto* heading = child<QLabel>(QStringLiteral("time_range_heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->isVisible());
    EXPECT_FALSE(heading->text().isEmpty());
    const QRect first = window->findChildren<QRadioButton*>().first()->geometry();
    // The heading sits below the logger label and above the first radio button.
    EXPECT_LE(heading->geometry().bottom(), first.top());
    EXPECT_GE(heading->geometry().top(), child<QLabel>(QStringLiteral("Lbl_KS_logger"))->geometry().bottom());
}

TEST_F(window_fixture, a_long_relay_caption_is_elided_and_moves_nothing)
{
    window->show();
    QCoreApplication::processEvents();
    const QRect dial = child<QWidget>(QStringLiteral("drehzahl(0)"))->geometry();
    const QRect digits = child<QWidget>(QStringLiteral("dig_drehzahl(0)"))->geometry();
    // 69 characters of the wide letter W do not fit. The label shows them cut with an ellipsis
    // (U+2026) and keeps the whole text in its tooltip, while the dial and digits keep their
    // geometry.
    const QString longest(69, QLatin1Char('W'));
    st->channels()[0].relay_text1 = longest;
    window->set_up_panels();
    QCoreApplication::processEvents();
    auto* relay = child<ui::elided_label>(QStringLiteral("Lbl_alm1(0)"));
    EXPECT_EQ(relay->toolTip(), longest);
    EXPECT_TRUE(relay->shown_text().endsWith(QChar(0x2026))) << relay->shown_text().toStdString();
    EXPECT_EQ(child<QWidget>(QStringLiteral("drehzahl(0)"))->geometry(), dial);
    EXPECT_EQ(child<QWidget>(QStringLiteral("dig_drehzahl(0)"))->geometry(), digits);
}

TEST_F(window_fixture, an_alarm_that_cannot_be_heard_is_a_permanent_warning_until_a_test_sound_plays)
{
    alarm_sound& sound = window->alarm().sound();
    bool output = false;
    // The output check reports no audio output, so the test sound still beeps once but the warning
    // appears.
    sound.set_output_check([&output] { return output; });
    const int beeps = sound.beeps();
    child<QAction>(QStringLiteral("test_alarm_sound"))->trigger();
    EXPECT_EQ(sound.beeps(), beeps + 1);
    QLabel* warning = child<QLabel>(QStringLiteral("sound_warning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisibleTo(window.get()));
    EXPECT_EQ(warning->text(), QStringLiteral("Alarm sound cannot be heard (no audio output)"));

    output = true;
    // Once check_output sees an output, the warning hides again.
    sound.check_output();
    EXPECT_FALSE(warning->isVisibleTo(window.get()));
}

TEST_F(window_fixture, what_the_panels_offer_the_mouse_only_the_keyboard_reaches_through_the_view_menu)
{
    window->show();
    // Waits until the window is active, so the key clicks reach its shortcuts.
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    st->channels()[1].params_loaded = true;
    st->channels()[1].NUMZYL = 6;
    auto trigger = [this](const char* name) { child<QAction>(QString::fromLatin1(name))->trigger(); };

    // Ctrl+2 toggles the hold of the second chart, slot 1, and the same shortcut releases it.
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(1)"))->hold()) << "Ctrl+2 holds the second chart";
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_FALSE(child<ui::trend_chart>(QStringLiteral("chart(1)"))->hold()) << "and releases it";
    trigger("hold_chart(0)");
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(0)"))->hold());

    // The menu entries reach what the panels offer the mouse: the detail window, the thermo label
    // switch and the inhibit restart. The inhibit restart writes the same command as the
    // double-click.
    trigger("detail_display(1)");
    EXPECT_TRUE(window->detail_window().isVisible());
    trigger("switch_thermo_digits(1)");
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label4(1)"))->text(), QStringLiteral("Teff %DCA"));
    prompts.inhibit_restart_answer = true;
    trigger("restart_inhibit(1)");
    EXPECT_EQ(prompts.inhibit_restart_questions, (std::vector<int>{1}));
    EXPECT_EQ(ports[1]->written, QByteArray(":80092f\r\n"));

    EXPECT_EQ(child<QAction>(QStringLiteral("status_window"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_TRUE(child<QMenu>(QStringLiteral("system_menu(1)"))->isEnabled());
    // Slot 2 has no system installed, so its menu is disabled.
    EXPECT_FALSE(child<QMenu>(QStringLiteral("system_menu(2)"))->isEnabled()) << "no system installed there";
}
