#include "mqtt/mqtt_payloads.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

QJsonObject parsed(const QByteArray& payload)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    return doc.object();
}

} // namespace

TEST(mqtt_payloads, times_carry_their_offset_from_utc_never_z)
{
    const QDate d(2026, 12, 13);
    const QTime t(7, 30, 5, 250);
    const std::pair<QDateTime, const char*> cases[] = {
        {QDateTime(d, t, QTimeZone::utc()), "2026-12-13T07:30:05.250+00:00"},
        {QDateTime(d, t, QTimeZone(3600)), "2026-12-13T07:30:05.250+01:00"},
        {QDateTime(d, t, QTimeZone(-(3 * 3600 + 30 * 60))), "2026-12-13T07:30:05.250-03:30"},
        {QDateTime(d, t, QTimeZone(5 * 3600 + 45 * 60)), "2026-12-13T07:30:05.250+05:45"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(iso_time_with_offset(time), QString::fromLatin1(text));
}

TEST(mqtt_payloads, a_measurement_carries_the_rec1_values_with_the_log_header_units)
{
    sensor_channel ch;
    ch.location = QStringLiteral("Aux \"B\" \\ 2");
    ch.tsignal = 41;
    ch.speed = 742;
    ch.speed_unit = QStringLiteral("RPM /10");
    ch.speed_scale = 0.1;
    ch.tvoltage = 1234;
    ch.teff_dc = -7;
    ch.teff_ac = 12;
    const QJsonObject o = parsed(measurement_payload(ch, 3, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())));
    EXPECT_EQ(o.value(QStringLiteral("system")).toInt(), 3);
    EXPECT_EQ(o.value(QStringLiteral("location")).toString(), ch.location);
    EXPECT_EQ(o.value(QStringLiteral("time")).toString(), QStringLiteral("2026-01-02T03:04:05.000+00:00"));
    const QJsonObject v = o.value(QStringLiteral("values")).toObject();
    const std::tuple<const char*, int, const char*> expected[] = {
        {"Tsignal", 41, "% alarm"}, {"Speed", 742, "RPM /10"}, {"Tvoltage", 1234, "mV x50"}, {"Teff DC", -7, "% alarm"}, {"Teff AC", 12, "% alarm"},
    };
    for (const auto& [name, value, unit] : expected) {
        const QJsonObject e = v.value(QLatin1String(name)).toObject();
        EXPECT_EQ(e.value(QStringLiteral("value")).toInt(), value) << name;
        EXPECT_EQ(e.value(QStringLiteral("unit")).toString(), QString::fromLatin1(unit)) << name;
    }
    EXPECT_DOUBLE_EQ(v.value(QStringLiteral("Speed")).toObject().value(QStringLiteral("scale")).toDouble(), 0.1);
}

TEST(mqtt_payloads, curves_hold_256_points_and_the_record_cylinders_only)
{
    sensor_channel ch;
    for (int i = 0; i < curve_points; ++i) {
        ch.thermo_curve[static_cast<size_t>(i)] = i;
        ch.angular_curve[static_cast<size_t>(i)] = -i;
    }
    ch.NUMZYL = 6;
    for (int i = 0; i < max_cylinders; ++i) {
        ch.cyl_speed[static_cast<size_t>(i)] = 100 + i;
        ch.cyl_thermo[static_cast<size_t>(i)] = 200 + i;
    }
    const QJsonObject o = parsed(curves_payload(ch, 1, QDateTime::currentDateTime()));
    const QJsonArray thermo = o.value(QStringLiteral("thermo_curve")).toArray();
    ASSERT_EQ(thermo.size(), 256);
    EXPECT_EQ(thermo.last().toInt(), 255);
    EXPECT_EQ(o.value(QStringLiteral("angular_curve")).toArray().at(9).toInt(), -9);
    const QJsonArray speeds = o.value(QStringLiteral("cylinder_speed")).toArray();
    ASSERT_EQ(speeds.size(), 6);
    EXPECT_EQ(speeds.last().toInt(), 105);
    EXPECT_EQ(o.value(QStringLiteral("cylinder_thermosignal")).toArray().size(), 6);
    // A NUMZYL no engine has is no reason to read beyond the record's 24 cylinders.
    ch.NUMZYL = 99;
    EXPECT_EQ(parsed(curves_payload(ch, 1, QDateTime::currentDateTime())).value(QStringLiteral("cylinder_speed")).toArray().size(), 24);
}

TEST(mqtt_payloads, the_status_body_changes_only_with_what_it_shows)
{
    sensor_channel ch;
    const published_lamps off;
    const QJsonObject a = status_body(ch, 2, off, false);
    EXPECT_EQ(a, status_body(ch, 2, off, false));
    published_lamps alarm = off;
    alarm.alarm = true;
    EXPECT_NE(a, status_body(ch, 2, alarm, false));
    ch.connected = false;
    EXPECT_NE(a, status_body(ch, 2, off, false));
    const QJsonObject timed = parsed(with_time(a, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())));
    EXPECT_EQ(timed.value(QStringLiteral("time")).toString(), QStringLiteral("2026-01-01T00:00:00.000+00:00"));
    EXPECT_TRUE(timed.value(QStringLiteral("connected")).toBool());
}
