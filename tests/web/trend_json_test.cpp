/*
 * Tests trend_json, which reduces a trend_history to a fixed number of time columns ending at now.
 * It gives each column's start time and each trace's min and max, with null where no sample fell.
 */
#include "web/trend_json.h"
#include <QJsonArray>
#include <cmath>
#include <gtest/gtest.h>

namespace kestra {
namespace {

constexpr std::int64_t hour_ms = 3600 * 1000;
// Rounded down to a whole hour, so the 10 s columns start exactly on t0.
constexpr std::int64_t t0 = 1'781'000'000'000 - 1'781'000'000'000 % hour_ms; // a full hour

QJsonArray column_values(const QJsonObject& trend, const char* trace, const char* which)
{
    return trend.value(QStringLiteral("traces")).toObject().value(QLatin1String(trace)).toObject().value(QLatin1String(which)).toArray();
}

TEST(trend_json, an_hour_reduces_to_columns_of_min_and_max_with_nothing_where_no_sample_was)
{
    trend_history h;
    const double nan = std::nan("");
    // Column width 10 s: three samples in the column of 00:00:10, one missing speed, none after 00:00:30.
    h.append(t0 + 10000, {5, nan, 100, 1, 2, 3});
    h.append(t0 + 12000, {9, nan, 100, 1, 2, 3});
    h.append(t0 + 14000, {7, 700, 100, 1, 2, 3});
    h.append(t0 + 20000, {4, 710, 100, 1, 2, 3});
    const std::int64_t now = t0 + hour_ms - 1; // the last column starts at 00:59:50
    // 3600 s over 360 columns gives 10 000 ms columns; the last one holds now, so they run from t0
    // to t0 plus 59 min 50 s.
    const QJsonObject o = trend_json(&h, 2, now, 3600, 360);
    EXPECT_EQ(o.value(QStringLiteral("system")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("column_ms")).toDouble(), 10000.0);
    const QJsonArray t = o.value(QStringLiteral("t")).toArray();
    ASSERT_EQ(t.size(), 360);
    EXPECT_EQ(t[0].toInteger(), t0);
    EXPECT_EQ(t[359].toInteger(), t0 + hour_ms - 10000);

    const QJsonArray max = column_values(o, "tsig", "max");
    const QJsonArray min = column_values(o, "tsig", "min");
    ASSERT_EQ(max.size(), 360);
    // Column 0 has no sample; column 1 holds the samples at 10, 12 and 14 s, so tsig spans 5 to 9;
    // column 2 holds only 4.
    EXPECT_TRUE(max[0].isNull());
    EXPECT_EQ(min[1].toDouble(), 5.0);
    EXPECT_EQ(max[1].toDouble(), 9.0);
    EXPECT_EQ(max[2].toDouble(), 4.0);
    EXPECT_TRUE(max[3].isNull());
    // The NaN speeds are skipped, so only 700 fills the column.
    EXPECT_EQ(column_values(o, "speed", "max")[1].toDouble(), 700.0) << "a missing value is no 0";
    EXPECT_EQ(column_values(o, "speed", "min")[1].toDouble(), 700.0);
}

TEST(trend_json, without_a_history_every_column_is_empty)
{
    // A null history still yields full-width columns, all null.
    const QJsonObject o = trend_json(nullptr, 1, t0, 86400, 100);
    const QJsonArray max = column_values(o, "teff_ac", "max");
    ASSERT_EQ(max.size(), 100);
    for (const QJsonValue& v : max)
        EXPECT_TRUE(v.isNull());
}

} // namespace
} // namespace kestra
