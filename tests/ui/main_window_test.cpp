// The main window over a whole station with fake ports: initial panels, refresh, hold, zoom,
// the thermosignal label switch, the inhibit restart, the alarm window and printing.
#include "link/commands.h"
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "ui/alarm/alarm_window.h"
#include "ui/main/main_window.h"
#include "ui/main/screen_check.h"
#include "ui/main/sensor_panel.h"
#include "ui/widgets/numeric_display.h"
#include "ui/widgets/trend_chart.h"
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

struct window_fixture : ::testing::Test {
    temp_workdir dir;
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    recording_prompts prompts;
    std::array<fake_serial_port*, channel_count> ports{};
    std::unique_ptr<station> st;
    std::unique_ptr<main_window> window;

    void SetUp() override
    {
        dir.put(QStringLiteral("Kestra-Logger.ini"),
                crlf_lines("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\nupd_periode= 250\n"
                           "location 1=Engine 1\nlocation 2=Engine 2\nxy_tha= 1\nxy_tmv= 0\nxy_theff= 1\nxy_theff_AC= 1\n"));
        st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
            auto p = std::make_unique<fake_serial_port>();
            ports[static_cast<size_t>(slot)] = p.get();
            return p;
        });
        window = std::make_unique<main_window>(*st);
        st->start_up({nullptr, [this] { window->set_up_panels(); }, nullptr});
        window->resize(1280, 1024);
    }
    template <typename T>
    T* child(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    void double_click(QWidget* w)
    {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

TEST_F(window_fixture, configured_and_unused_panels_start_as_designed)
{
    EXPECT_EQ(child<QGroupBox>(QStringLiteral("Frame_sensor(0)"))->title(), QStringLiteral("1: Engine 1"));
    EXPECT_EQ(child<QGroupBox>(QStringLiteral("Frame_sensor(2)"))->title(), QStringLiteral("not installed"));
    EXPECT_FALSE(child<QGroupBox>(QStringLiteral("Frame_sensor(2)"))->isEnabled());
    EXPECT_TRUE(child<QAction>(QStringLiteral("start_channel(1)"))->isEnabled());
    EXPECT_FALSE(child<QAction>(QStringLiteral("start_channel(2)"))->isEnabled());
    ui::trend_chart* chart = child<ui::trend_chart>(QStringLiteral("chart(0)"));
    EXPECT_EQ(chart->title(), QStringLiteral("1: Engine 1"));
    EXPECT_FALSE(chart->trace_visible(3)) << "xy_tmv 0 hides the thermo voltage trace";
    EXPECT_TRUE(chart->trace_visible(0));
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Orvana / Kestra Data Logger  Version 2.09 "));
    EXPECT_FALSE(child<QLabel>(QStringLiteral("Lbl_alminhibit(0)"))->isVisibleTo(window.get()));
}

TEST_F(window_fixture, a_started_channel_refreshes_chart_and_instruments)
{
    child<QAction>(QStringLiteral("start_channel(0)"))->trigger();
    EXPECT_EQ(child<QAction>(QStringLiteral("startstop"))->text(), QStringLiteral("Stop all channels"));
    EXPECT_EQ(child<QAction>(QStringLiteral("start_channel(0)"))->text(), QStringLiteral("Stop channel 1"));
    ports[0]->receive(frame(":01" "8020" "1C20" "0000" "8064" "0190" "00C8"));
    st->chart_refresh_tick();
    window->mirror_tick();
    EXPECT_EQ(child<ui::numeric_display>(QStringLiteral("digi_Thermo(0)"))->value(), 3);
    EXPECT_EQ(child<ui::trend_chart>(QStringLiteral("chart(0)"))->history().size(), 1u);
    EXPECT_EQ(child<ui::trend_chart>(QStringLiteral("chart(1)"))->history().size(), 0u);
}

TEST_F(window_fixture, a_clicked_chart_holds_until_ten_hold_ticks)
{
    window->chart_clicked(1);
    ui::trend_chart* chart = child<ui::trend_chart>(QStringLiteral("chart(1)"));
    EXPECT_TRUE(chart->hold());
    for (int i = 0; i < 9; ++i)
        window->chartres_tick(1);
    EXPECT_TRUE(chart->hold());
    window->chartres_tick(1);
    EXPECT_FALSE(chart->hold());
}

TEST_F(window_fixture, enlarging_spans_the_row_and_a_resize_cancels_it)
{
    window->show();
    ui::trend_chart* chart = child<ui::trend_chart>(QStringLiteral("chart(1)"));
    const int normal = chart->width();
    child<QPushButton>(QStringLiteral("cmd_zoom_xy(1)"))->click();
    EXPECT_TRUE(st->channels()[1].xy_enlarged);
    EXPECT_GT(chart->width(), normal * 3 / 2);
    EXPECT_FALSE(child<ui::trend_chart>(QStringLiteral("chart(4)"))->isVisible());
    EXPECT_EQ(child<QPushButton>(QStringLiteral("cmd_zoom_xy(1)"))->text(), QStringLiteral("Reduce XY graph"));
    window->resize(1270, 1000);
    QApplication::processEvents();
    EXPECT_FALSE(st->channels()[1].xy_enlarged);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("cmd_zoom_xy(1)"))->text(), QStringLiteral("Enlarge XY graph"));
    EXPECT_TRUE(child<ui::trend_chart>(QStringLiteral("chart(4)"))->isVisible());
}

TEST_F(window_fixture, double_clicking_the_thermo_label_switches_and_stores_it)
{
    double_click(child<QLabel>(QStringLiteral("Label4(1)")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label4(1)"))->text(), QStringLiteral("Teff %DCA"));
    EXPECT_EQ(st->ini().read_setting(QStringLiteral("th_dig_val 2")), QStringLiteral("1"));
}

TEST_F(window_fixture, inhibit_restart_is_confirmed_then_sent_to_its_evaluator)
{
    QList<int> asked;
    window->confirm_inhibit_restart = [&](int slot) {
        asked << slot;
        return asked.size() > 1;
    };
    QLabel* label = child<QLabel>(QStringLiteral("Lbl_alminhibit(1)"));
    double_click(label);
    EXPECT_TRUE(ports[1]->written.isEmpty()) << "cancel sends nothing";
    double_click(label);
    EXPECT_EQ(asked, (QList<int>{1, 1}));
    EXPECT_EQ(ports[1]->written, QByteArray(":80092f\r\n"));
}

TEST_F(window_fixture, a_main_alarm_opens_one_window_with_the_system_line)
{
    child<QAction>(QStringLiteral("startstop"))->trigger();
    st->channels()[1].location = QStringLiteral("Engine 2 with a very long location name");
    ports[1]->receive(frame(":08" "V1.23" "0082" "0000" "0000" "00" "0000" "0000"));
    alarm_window& alert = window->alarm();
    EXPECT_TRUE(alert.isVisible());
    EXPECT_TRUE(st->globals().alarm_window_open);
    EXPECT_EQ(alert.findChild<QLabel*>(QStringLiteral("lbl_inst1(1)"))->text(),
              QStringLiteral("Engine 2 with a very long  Mainalarm DC"));
    alert.findChild<QPushButton*>(QStringLiteral("CmdAck"))->click();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_TRUE(st->status().text().contains(QStringLiteral("Mainalarm confirmed by operator!")));
}

TEST_F(window_fixture, printing_twice_puts_the_same_four_lines_on_the_page)
{
    const QString pdf = dir.file(QStringLiteral("print.pdf"));
    window->printplot(0, pdf);
    const QStringList first = window->last_print_comments();
    window->printplot(0, pdf);
    EXPECT_EQ(window->last_print_comments(), first);
    EXPECT_EQ(first, (QStringList{" ", "Sensor 1:  Engine 1", " ", "Printed by Orvana | Kestra Data Logger Version 2.09 "}));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST(screen_check, passes_from_1272_by_937)
{
    EXPECT_TRUE(screen_large_enough(QSize(1272, 937)));
    EXPECT_FALSE(screen_large_enough(QSize(1271, 1024)));
    EXPECT_FALSE(screen_large_enough(QSize(1280, 936)));
    EXPECT_EQ(screen_warning_text(QSize(1024, 768)),
              QStringLiteral("Resolution is actual 1024 x 768dots\nScreen does not fulfil the minimum requirements !\n\n"
                             "It must have at least 1280 x 1024 dots !"));
}

#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/polar_detail_window.h"

TEST_F(window_fixture, diagram_buttons_wait_for_the_parameters)
{
    child<QPushButton>(QStringLiteral("Cmd_diagramm(1)"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Message"));
    EXPECT_FALSE(window->speed_bars().isVisible());
    st->channels()[1].params_loaded = true;
    st->channels()[1].NUMZYL = 6;
    child<QPushButton>(QStringLiteral("Cmd_diagramm2(1)"))->click();
    EXPECT_TRUE(window->thermo_bars().isVisible());
    EXPECT_EQ(st->globals().thermo_bar_sensor, 2);
    window->thermo_bars().close();
    EXPECT_EQ(st->globals().thermo_bar_sensor, 0);
}

TEST_F(window_fixture, screenshots_of_the_running_station_for_looking_at)
{
    // Live-looking data on two panels and a main alarm; the PNGs land beside the test program.
    child<QAction>(QStringLiteral("startstop"))->trigger();
    ports[0]->receive(frame(":06" + QByteArray("0003") + "0050" + "02D0" + "0339" + "0004" + "0006" + "0004"
                            + QByteArray("010502030604") + QByteArray(36, '0') + QByteArray(96, '0') + "0000" + "00000000"
                            + "00" + "0000" + "0000" + "0000" + "V2.09     " + "0000" + "0000" + "0000" + "0000" + "0000" + "0000"
                            + "EVA00001" + "0050"));
    for (int k = 0; k < 240; ++k) {
        const int w1 = 32768 + 400 + (k % 40) * 10;
        ports[0]->receive(frame(":01" + QByteArray::number(w1, 16).toUpper() + "1C2A" + "0000" + "8120" + "0190" + "00C8"));
        ports[1]->receive(frame(":01" + QByteArray::number(w1 + 300, 16).toUpper() + "1B58" + "0000" + "8100" + "01F4" + "0096"));
        st->chart_refresh_tick();
        clk.advance_ms(250);
    }
    ports[1]->receive(frame(":08" "V1.23" "C0E2" "0000" "0000" "01" "0000" "0000"));
    window->mirror_tick();
    window->show();
    const QString dir_out = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir_out);
    EXPECT_TRUE(window->grab().save(dir_out + QStringLiteral("/main_window.png")));
    EXPECT_TRUE(window->alarm().grab().save(dir_out + QStringLiteral("/alarm_window.png")));
}

#include <QDialog>
#include <QSignalSpy>
#include <QTimer>

TEST_F(window_fixture, every_menu_opens_its_dialog)
{
    window->show();
    struct row {
        const char* action;
        const char* dialog;
    };
    for (const row r : {row{"setup", "frmSetup"}, row{"setup_scale", "frmscale_polar"}, row{"setup_passwd", "frmpwd"},
                        row{"prt", "frmselectprint"}, row{"about", "frmSplash"}}) {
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
    QSignalSpy tcp(window.get(), &main_window::tcp_setup_requested);
    child<QAction>(QStringLiteral("setup_tcp"))->trigger();
    EXPECT_EQ(tcp.size(), 1) << "the TCP window is modeless and made once by the program";
}
