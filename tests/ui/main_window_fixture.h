#pragma once
// A whole station with fake ports under its main window, for the tests of the window and of
// what opens over it.
#include "link/commands.h"
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "ui/main/main_window.h"
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace kestra::test {

inline QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

struct window_fixture : ::testing::Test {
    // How many sensor systems the station has installed.
    int systems = 2;
    temp_workdir dir;
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    recording_prompts prompts;
    std::array<fake_serial_port*, channel_count> ports{};
    std::unique_ptr<station> st;
    std::unique_ptr<main_window> window;

    void SetUp() override
    {
        QByteArray ini = crlf_lines("[Kestra-Logger]\nmax_sensors= " + QByteArray::number(systems)
                                    + "\nupd_periode= 250\nxy_tha= 1\nxy_tmv= 0\nxy_theff= 1\nxy_theff_AC= 1\n");
        for (int n = 1; n <= systems; ++n)
            ini += QStringLiteral("comport %1= %2\r\nlocation %1=Engine %1\r\nlogpath %1=%3/\r\n").arg(n).arg(n + 2).arg(dir.path()).toUtf8();
        dir.put(QStringLiteral("Kestra-Logger.ini"), ini);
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
    // One turn of the event loop without its timers: what the core queued for the window.
    static void let_queued_calls_run() { QCoreApplication::sendPostedEvents(); }
    void double_click(QWidget* w)
    {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

// The same with all six systems installed: six panels in two columns of three rows.
struct six_systems_window : window_fixture {
    void SetUp() override
    {
        systems = channel_count;
        window_fixture::SetUp();
    }
};

} // namespace kestra::test
