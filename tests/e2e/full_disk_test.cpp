// The station program on a disk that fills under its logs: a file size limit (SIGXFSZ ignored)
// stands in for the full disk, so no root and no file system of its own are needed.
#include "simulated_station.h"
#include "platform/file_append.h"
#include <QDir>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using kestra::test::simulated_station;

namespace {
using full_disk = simulated_station;

// Large enough for a log's header, the event file and the status lines; the curve records fill
// it within seconds.
constexpr rlim_t file_limit = 24 * 1024;

QString notice_of(const QString& dir, int n)
{
    const QString location = QStringLiteral("Engine %1").arg(n);
    return QStringLiteral("Sensor %1 log: cannot write ").arg(n) + QDir(dir).filePath(location) + QLatin1Char('/');
}
} // namespace

TEST_F(full_disk, each_system_tells_once_that_its_log_cannot_be_written_and_why)
{
    station_process_setup = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{file_limit, file_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    start();
    const QString reason = QStringLiteral(": ") + kestra::system_error_text(EFBIG);
    const bool every_system_told = wait_until(
        [&] {
            const QString out = QString::fromUtf8(standard_output());
            for (int n = 1; n <= system_count; ++n)
                if (!out.contains(notice_of(dir.path(), n)))
                    return false;
            return true;
        },
        60000);
    ASSERT_TRUE(every_system_told) << state();
    // The first systems have lost lines for seconds by now, each with one notice only.
    signal_station(SIGTERM);
    EXPECT_EQ(logger.exitCode(), 0) << state();

    const QStringList out = QString::fromUtf8(standard_output()).split(QLatin1Char('\n'));
    const QStringList events = QString::fromLatin1(this->events()).split(QStringLiteral("\r\n"));
    for (int n = 1; n <= system_count; ++n) {
        const QStringList told = out.filter(notice_of(dir.path(), n));
        ASSERT_EQ(told.size(), 1) << "system " << n << state();
        EXPECT_TRUE(told.front().endsWith(reason)) << told.front().toStdString();
        EXPECT_EQ(events.filter(notice_of(dir.path(), n)).size(), 1) << "system " << n << state();
        EXPECT_GE(log_of(n).size(), static_cast<qsizetype>(file_limit) - 1) << "system " << n;
    }
    // The stop event still reaches the event file.
    EXPECT_EQ(events.filter(QStringLiteral("software stopped !")).size(), 1) << state();
}
