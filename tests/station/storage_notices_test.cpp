// What the operator of a station left alone for months is told about its disk: low free space
// and lines that cannot be written, as status lines and events.
#include "whole_station.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {
// No disk has 2^40 MB free, so the watch finds every directory low.
constexpr char low_everywhere[] = "[Storage]\nmin_free_mb=1099511627776\nkeep_days=30\n";

QStringList status_lines(station& st) { return st.status().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
} // namespace

TEST_F(whole_station, low_free_space_is_told_at_start_up_and_then_at_most_once_an_hour)
{
    make((std::string(two_systems) + low_everywhere).c_str());
    EXPECT_EQ(st->storage().keep_days, 30);
    const auto told = [&] { return status_lines(*st).filter(QStringLiteral("Low disk space")).size(); };
    ASSERT_EQ(told(), 1) << st->status().text().toStdString();
    // The log directories of both systems and the event directory, on one file system.
    const QString line = status_lines(*st).filter(QStringLiteral("Low disk space")).front();
    for (const char* d : {"/Engine1", "/Engine2", "/ev"})
        EXPECT_TRUE(line.contains(dir.path() + QString::fromLatin1(d))) << line.toStdString();
    EXPECT_EQ(events().filter(QStringLiteral("Low disk space")).size(), 1);

    clk.advance_ms(59 * 60 * 1000);
    st->storage_tick();
    EXPECT_EQ(told(), 1);
    clk.advance_ms(60 * 1000);
    st->storage_tick();
    EXPECT_EQ(told(), 2);
    EXPECT_EQ(events().filter(QStringLiteral("Low disk space")).size(), 2);
}

TEST_F(whole_station, without_a_storage_section_the_defaults_hold)
{
    make(two_systems);
    EXPECT_EQ(st->storage().min_free_mb, 500);
    EXPECT_EQ(st->storage().keep_days, 0);
}

// A log on a full disk: the status line and the event both name the system, the file and the
// system's reason.
TEST_F(whole_station, a_log_the_disk_cannot_take_is_a_status_line_and_an_event)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QDir(dir.path()).mkdir(QStringLiteral("Engine1"));
    const QString log = dir.file(QStringLiteral("Engine1/20190625Or_Engine1.xlg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), log));
    make(two_systems);
    st->logs().createlog(0);
    const QString expected = QStringLiteral("Sensor 1 log: cannot write ") + log + QStringLiteral(": No space left on device");
    EXPECT_EQ(status_lines(*st).filter(expected).size(), 1) << st->status().text().toStdString();
    EXPECT_EQ(events().filter(expected).size(), 1);
}
