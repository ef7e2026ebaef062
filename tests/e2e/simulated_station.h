#pragma once
#include "support/temp_workdir.h"
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace kestra::test {

// Simulated Evaluators on pseudo-terminals and the headless station reading them: two real
// processes in a temporary working directory. Their output goes to files there, so neither can
// block on a full pipe while the test polls. TearDown ends whatever is still running, so a
// failing test leaves no process behind.
class simulated_station : public ::testing::Test {
protected:
    static constexpr int system_count = 3;

    void TearDown() override;

    // Settings for `systems` systems with autostart, the simulator (which adds the COM<n>
    // keys; simulator_options go to it too), then the station.
    void start(const QStringList& simulator_options = {}, int systems = system_count);
    // The settings file alone: systems lines with autostart, then extra_settings.
    void write_settings(int systems);
    // The station alone (again, after it ended), in the same working directory.
    void start_station();
    // The station with its windows on the X display given (":N").
    void start_station_with_windows(const QString& display);
    // Polls until done() holds. The deadline only bounds a failure; a station that ended early
    // fails at once.
    bool wait_until(const std::function<bool()>& done, int deadline_ms = 25000);
    // Until every system's log has its header and the three record kinds and the event file
    // has every start event.
    bool wait_for_every_system_logging();
    // Until the event file has every system's start event (their lines are open).
    bool wait_for_every_system_started();
    void signal_station(int sig);

    // The measurement log of system n (1-based): its files in name order, one after the other.
    QByteArray log_of(int n) const;
    QByteArray events() const;
    QByteArray standard_output() const;
    // What the station wrote to its standard error: the developer trace.
    QByteArray station_trace() const;
    // Everything written so far, for the message of a failed expectation.
    std::string state() const;

    // Runs in the station's process before it starts the program (limits, signal dispositions).
    std::function<void()> station_process_setup;

    // Written after the station's own keys into the settings file: keys of its section first,
    // then sections of their own.
    QByteArray extra_settings;
    QStringList station_options{QStringLiteral("--headless")};
    temp_workdir dir;
    QProcess simulator;
    QProcess logger;
};

// Whether a log has the file's opening lines, the end of the header and each record kind.
bool has_header_and_records(const QByteArray& log);

} // namespace kestra::test
