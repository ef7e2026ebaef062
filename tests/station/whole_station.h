#pragma once
// A whole station on fake serial lines in a fresh working directory, with its event file in ev/.
#include "platform/clock.h"
#include "support/stepping_clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include <QDir>
#include <array>
#include <memory>
#include <gtest/gtest.h>

namespace kestra::test {

struct whole_station : ::testing::Test {
    temp_workdir dir;
    stepping_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    recording_prompts prompts;
    std::array<fake_serial_port*, channel_count> ports{};
    std::unique_ptr<station> st;

    void make(const char* ini_text, const station::start_up_hooks& hooks = {})
    {
        make_from(crlf_lines(ini_text), hooks);
    }
    // The settings file as these bytes.
    void make_from(const QByteArray& ini_bytes, const station::start_up_hooks& hooks = {})
    {
        // The relative evtpath lies in the station's working directory; the test process runs
        // elsewhere.
        QDir(dir.path()).mkdir(QStringLiteral("ev"));
        dir.put(QStringLiteral("Kestra-Logger.ini"), ini_bytes);
        st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
            auto p = std::make_unique<fake_serial_port>();
            ports[static_cast<size_t>(slot)] = p.get();
            return p;
        });
        started = st->start_up(hooks);
    }
    QStringList events() const
    {
        return QString::fromLatin1(dir.get(QStringLiteral("ev/KS_all_events.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    bool started = false;
};

inline constexpr char two_systems[] = "[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\nupd_periode= 250\n"
                                      "eventfile_ena= 1\nevtpath=ev/\nlocation 1=Engine1\nlocation 2=Engine2\n";

} // namespace kestra::test
