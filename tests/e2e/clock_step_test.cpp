// The headless station under a wall clock that someone sets: libfaketime moves the station's wall
// clock through a file the test rewrites, and leaves its monotonic clock alone, as a mistyped
// month or a GPS glitch would.
#include "simulated_station.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <csignal>

using kestra::test::simulated_station;

namespace {

QString faketime_library()
{
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

struct clock_step : simulated_station {
    void set_offset(const char* offset) { dir.put(QStringLiteral("faketime"), QByteArray(offset) + "\n"); }
    QStringList logs_of_system_1() const
    {
        return QDir(dir.file(QStringLiteral("Engine 1"))).entryList({QStringLiteral("*.xlg")}, QDir::Files, QDir::Name);
    }
    static QString log_name(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("Or_Engine 1.xlg"); }
    // The station's wall clock from the offset file, its monotonic clock left alone.
    void fake_wall_clock(const QString& library)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), library);
        env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), dir.file(QStringLiteral("faketime")));
        env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        // Under the sanitizers the preloaded library comes before their runtime, which is harmless here.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                                                       + QStringLiteral("verify_asan_link_order=0"));
        logger.setProcessEnvironment(env);
    }
    // The opening lines of a log, so the system's logs read one after the other still open as one.
    void put_log(const QString& name) { dir.put(QStringLiteral("Engine 1/") + name, "<?xml version=\"1.0\"?>\r\n<!DOCTYPE LOG >\r\n<HEADER>\r\n"); }
};

} // namespace

// keep_days=30 and the logs of the last five days; the clock jumps 60 days ahead while every
// system logs. The jump is said, the lines go on into the new day's log, and no log is removed.
// Set back again, that is said too.
TEST_F(clock_step, a_clock_set_two_months_ahead_is_said_and_removes_no_log)
{
    const QString library = faketime_library();
    if (library.isEmpty())
        GTEST_SKIP() << "libfaketime is not installed (./kestra installs it)";
    const QDate today = QDate::currentDate();
    QDir(dir.path()).mkdir(QStringLiteral("Engine 1"));
    QStringList old_logs;
    for (int back = 5; back >= 1; --back) {
        old_logs << log_name(today.addDays(-back));
        put_log(old_logs.back());
    }
    set_offset("+0");
    fake_wall_clock(library);
    extra_settings = "[Storage]\nkeep_days=30\n";
    start();
    ASSERT_TRUE(wait_for_every_system_logging()) << state();

    set_offset("+60d");
    const QString ahead = log_name(today.addDays(60));
    const bool went_on = wait_until([&] {
        return standard_output().contains("clock set forward by 60 days")
            && dir.get(QStringLiteral("Engine 1/") + ahead).contains("\r\n<REC1> ");
    });
    ASSERT_TRUE(went_on) << state();
    for (const QString& name : old_logs)
        EXPECT_TRUE(logs_of_system_1().contains(name)) << name.toStdString() << state();
    EXPECT_TRUE(events().contains("clock set forward by 60 days")) << state();

    set_offset("+0");
    ASSERT_TRUE(wait_until([&] { return events().contains("clock set back by 60 days"); })) << state();
    signal_station(SIGTERM);
    EXPECT_EQ(logger.exitCode(), 0) << state();
    // The five, the one the station started with and the one two months ahead.
    EXPECT_GE(logs_of_system_1().size(), old_logs.size() + 2) << state();
}

// A service that restarts every few seconds with the clock two months ahead: each start is a new
// process that never saw the step. keep_days=30 and 31 daily logs: no start removes one, and each
// says why in the event file.
TEST_F(clock_step, restarts_with_the_clock_two_months_ahead_remove_no_log)
{
    const QString library = faketime_library();
    if (library.isEmpty())
        GTEST_SKIP() << "libfaketime is not installed (./kestra installs it)";
    const QDate today = QDate::currentDate();
    QDir(dir.path()).mkdir(QStringLiteral("Engine 1"));
    for (int back = 30; back >= 0; --back)
        put_log(log_name(today.addDays(-back)));
    set_offset("+0");
    fake_wall_clock(library);
    extra_settings = "[Storage]\nkeep_days=30\n";
    start();
    ASSERT_TRUE(wait_for_every_system_started()) << state();
    signal_station(SIGTERM);
    ASSERT_EQ(logs_of_system_1().size(), 31) << state();

    set_offset("+60d");
    const QByteArray held = "log retention : the clock was set forward";
    for (int restart = 1; restart <= 5; ++restart) {
        start_station();
        ASSERT_TRUE(wait_until([&] { return events().count(held) >= restart; })) << "restart " << restart << state();
        signal_station(SIGTERM);
    }
    QStringList before_today = logs_of_system_1();
    before_today.removeAll(log_name(today.addDays(60)));
    EXPECT_EQ(before_today.size(), 31) << state();
    EXPECT_FALSE(events().contains("log retention : removed")) << state();
}
