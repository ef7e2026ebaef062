// The alarm window over whatever the operator has open: no dialog of the main window blocks it,
// its confirm button works through the window system, and a new alarm moves the diagram
// windows out of its way.
#include "main_window_fixture.h"
#include "ui/alarm/alarm_window.h"
#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/polar_detail_window.h"
#include "ui/main/gui_prompts.h"
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kestra;
using namespace kestra::test;

namespace {

// Counts how often a window is told that a modal window blocks it.
class blocked_counter : public QObject {
public:
    explicit blocked_counter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowBlocked)
            ++count;
        return false;
    }
};

struct alarm_over_dialogs : window_fixture {
    gui_prompts gui;
    std::unique_ptr<blocked_counter> blocked;
    bool confirmed_inside = false;

    void SetUp() override
    {
        window_fixture::SetUp();
        gui.set_parent(window.get());
        gui.set_stop_logic(&st->stop_logic());
        window->show();
    }

    void open_alarm()
    {
        window->alarm().open_window();
        blocked = std::make_unique<blocked_counter>(&window->alarm());
        confirmed_inside = false;
    }

    // A click as the window system delivers it, so a blocked window drops it.
    void click_confirm()
    {
        alarm_window& alert = window->alarm();
        auto* button = alert.findChild<QPushButton*>(QStringLiteral("CmdAck"));
        QTest::mouseClick(alert.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(&alert, button->rect().center()));
    }

    // With a dialog open over the main window: the alarm is not blocked and its confirm works;
    // then the dialog is closed.
    void confirm_beside(QWidget* modal)
    {
        EXPECT_EQ(blocked->count, 0);
        click_confirm();
        EXPECT_FALSE(window->alarm().isVisible());
        EXPECT_FALSE(st->globals().alarm_window_open);
        confirmed_inside = true;
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
    }

    // Looks at the alarm from inside the loop of the next modal dialog.
    void confirm_beside_next_modal()
    {
        QTimer::singleShot(0, [this] { confirm_beside(QApplication::activeModalWidget()); });
    }

    void expect_all_closed()
    {
        EXPECT_TRUE(confirmed_inside);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the test closes what it opened";
    }
};

} // namespace

TEST_F(alarm_over_dialogs, no_dialog_of_the_main_window_blocks_the_confirm_button)
{
    struct row {
        const char* what;
        std::function<void()> open;
    };
    // Each runs its own loop until closed.
    const row dialogs[] = {
        {"Setup", [this] { child<QAction>(QStringLiteral("setup"))->trigger(); }},
        {"Scales", [this] { child<QAction>(QStringLiteral("setup_scale"))->trigger(); }},
        {"Password", [this] { child<QAction>(QStringLiteral("setup_passwd"))->trigger(); }},
        {"Print selection", [this] { child<QAction>(QStringLiteral("prt"))->trigger(); }},
        {"Printer", [this] { window->printplot(0); }},
        {"About", [this] { child<QAction>(QStringLiteral("about"))->trigger(); }},
        {"Status window", [this] { double_click(child<QPlainTextEdit>(QStringLiteral("Text_status"))->viewport()); }},
        {"Software info", [this] { double_click(child<QLabel>(QStringLiteral("Lbl_KS_logger"))); }},
        {"Inhibit restart", [this] { gui.ask_inhibit_restart(0, QStringLiteral("Sensor 1: Engine 1")); }},
        {"Stop logging", [this] { gui.ask_protected_stop(); }},
    };
    for (const row& r : dialogs) {
        SCOPED_TRACE(r.what);
        open_alarm();
        confirm_beside_next_modal();
        r.open();
        expect_all_closed();
    }
    // These return at once and stay open beside the main window.
    const row windows[] = {
        {"Message box",
         [this] { gui.show_message(prompt_icon::warning, QStringLiteral("Message"), QStringLiteral("text")); }},
        {"Detail display", [this] { ASSERT_EQ(window->detail_window().open_for(0), diagram_open_result::opened); }},
    };
    for (const row& r : windows) {
        SCOPED_TRACE(r.what);
        open_alarm();
        r.open();
        confirm_beside(QApplication::activeModalWidget());
        expect_all_closed();
    }
}

TEST_F(alarm_over_dialogs, the_directory_chooser_of_the_setup_leaves_the_alarm_free)
{
    open_alarm();
    // From the setup's loop the chooser opens; the alarm is looked at from the chooser's loop.
    QTimer::singleShot(0, [this] {
        QWidget* setup = QApplication::activeModalWidget();
        ASSERT_NE(setup, nullptr);
        confirm_beside_next_modal();
        setup->findChild<QPushButton*>(QStringLiteral("cmd_browse_evtpath"))->click();
        static_cast<QDialog*>(setup)->reject();
    });
    child<QAction>(QStringLiteral("setup"))->trigger();
    expect_all_closed();
}

TEST_F(alarm_over_dialogs, a_new_main_alarm_hides_the_diagram_windows_first)
{
    for (int i = 0; i < 2; ++i) {
        st->channels()[i].params_loaded = true;
        st->channels()[i].NUMZYL = 6;
    }
    child<QPushButton>(QStringLiteral("Cmd_diagramm(0)"))->click();
    child<QPushButton>(QStringLiteral("Cmd_diagramm2(0)"))->click();
    ASSERT_EQ(window->detail_window().open_for(0), diagram_open_result::opened);
    QWidget* alert = &window->alarm();
    child<QAction>(QStringLiteral("startstop"))->trigger();
    ports[1]->receive(frame(":08" "V1.23" "0082" "0000" "0000" "00" "0000" "0000"));

    EXPECT_TRUE(alert->isVisible());
    // Over the middle of the main window, give or take its own layout when first shown.
    EXPECT_LE((alert->geometry().center() - window->geometry().center()).manhattanLength(), 8);
    for (QWidget* w : {static_cast<QWidget*>(&window->speed_bars()), static_cast<QWidget*>(&window->thermo_bars()),
                       static_cast<QWidget*>(&window->detail_window())})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // Hidden, not closed: they still follow their system and come back with their buttons.
    EXPECT_TRUE(st->globals().bar_window_open);
    EXPECT_TRUE(st->globals().thermo_bar_window_open);
    EXPECT_TRUE(st->globals().polar_window_open);
    child<QPushButton>(QStringLiteral("Cmd_diagramm(0)"))->click();
    EXPECT_TRUE(window->speed_bars().isVisible());
}

TEST_F(alarm_over_dialogs, the_printers_own_sub_dialogs_leave_the_alarm_free)
{
    // Qt's print dialog opens these application-modal from its own loop.
    for (const char* button : {"properties", "fileBrowser"}) {
        SCOPED_TRACE(button);
        open_alarm();
        QTimer::singleShot(0, [this, button] {
            auto* printer = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(printer, nullptr);
            auto* b = printer->findChild<QAbstractButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->isEnabled());
            confirm_beside_next_modal();
            b->click();
            printer->reject();
        });
        window->printplot(0);
        expect_all_closed();
    }
}

TEST_F(alarm_over_dialogs, keys_typed_elsewhere_never_confirm_the_alarm_until_the_operator_turns_to_it)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the offscreen platform activates every window it shows; this runs on an X server";
    bool seen = false;
    QTimer::singleShot(0, [this, &seen] {
        auto* setup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        setup->activateWindow();
        auto* typing = setup->findChild<QLineEdit*>(QStringLiteral("Text_alm1(0)"));
        ASSERT_NE(typing, nullptr);
        typing->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), typing);
        open_alarm();
        // Whatever the window system says about the new window arrives now.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), setup) << "the alarm took the focus";
        EXPECT_EQ(QApplication::focusWidget(), typing);
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            if (QWidget* f = QApplication::focusWidget())
                QTest::keyClick(f, key);
        }
        EXPECT_TRUE(window->alarm().isVisible());
        EXPECT_TRUE(st->globals().alarm_window_open);
        seen = true;
        if (setup->isVisible())
            setup->reject();
    });
    child<QAction>(QStringLiteral("setup"))->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(st->status().text().contains(QStringLiteral("confirmed by operator")));

    // Given the keyboard without a click (a window manager passing it on), it still takes no key.
    alarm_window& alert = window->alarm();
    alert.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &alert);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return})
        QTest::keyClick(&alert, key);
    EXPECT_TRUE(alert.isVisible());
    // The operator turns to it: a click into it, off the button, or Tab; now Space confirms.
    auto* headline = alert.findChild<QLabel*>(QStringLiteral("Lbl_attention"));
    const std::function<void()> turns_to_it[] = {
        [&] { QTest::mouseClick(alert.windowHandle(), Qt::LeftButton, Qt::NoModifier, headline->mapTo(&alert, headline->rect().center())); },
        [&] { QTest::keyClick(&alert, Qt::Key_Tab); },
    };
    for (const auto& turn : turns_to_it) {
        if (!alert.isVisible()) {
            open_alarm();
            alert.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &alert);
            QTest::keyClick(&alert, Qt::Key_Space);
            EXPECT_TRUE(alert.isVisible()) << "a new alarm takes no key again";
        }
        turn();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_FALSE(alert.isVisible());
    }
    EXPECT_TRUE(st->status().text().contains(QStringLiteral("Mainalarm confirmed by operator!")));
}
