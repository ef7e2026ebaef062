#include "platform/time_zone_pin.h"
#include "support/temp_workdir.h"
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <time.h>

using namespace kestra;
using kestra::test::temp_workdir;

namespace {

// The test process's TZ, put back afterwards.
struct saved_tz {
    QByteArray value = qgetenv("TZ");
    bool was_set = qEnvironmentVariableIsSet("TZ");
    ~saved_tz()
    {
        if (was_set)
            qputenv("TZ", value);
        else
            qunsetenv("TZ");
        ::tzset();
    }
};

int offset_hours_in_january()
{
    return QDateTime::fromSecsSinceEpoch(1767225600).offsetFromUtc() / 3600; // 2026-01-01 00:00 UTC
}

bool copy_zone(const char* zone, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone), to);
}

} // namespace

// Local time follows the pinned zone file, and a new zone written there (timedatectl) applies
// once the pin has looked at the file again.
TEST(time_zone_pin, local_time_follows_the_zone_file_after_its_check)
{
    const saved_tz saved;
    temp_workdir dir;
    const QString file = dir.file(QStringLiteral("localtime"));
    if (!copy_zone("Europe/Berlin", file))
        GTEST_SKIP() << "no time zone data (tzdata)";
    qunsetenv("TZ");
    time_zone_pin pin(QFile::encodeName(file));
    ASSERT_TRUE(pin.pinned());
    EXPECT_EQ(offset_hours_in_january(), 1);

    ASSERT_TRUE(copy_zone("Asia/Tokyo", file));
    pin.check_tick();
    EXPECT_EQ(offset_hours_in_january(), 9);
}

TEST(time_zone_pin, a_zone_the_user_set_is_left_alone)
{
    const saved_tz saved;
    qputenv("TZ", "UTC0");
    time_zone_pin pin("/nonexistent/localtime");
    EXPECT_FALSE(pin.pinned());
    EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC0"));
}
