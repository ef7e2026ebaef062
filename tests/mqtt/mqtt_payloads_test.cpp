/*
 * Checks the JSON that the payload builders make from small records. Timestamps keep their UTC
 * offset, a measurement carries five named values with units and the schema number, and an event
 * line is split into a kind, an optional system and a text. The online bodies carry a state,
 * curves stop at the record's cylinder count, and the status body is a plain object that only
 * changes with its inputs. Each builder returns bytes that the local parsed helper turns back into
 * a QJsonObject, so every check reads fields by name instead of comparing raw text.
 */
#include "mqtt/mqtt_payloads.h"
#include "mqtt/mqtt_topics.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

// Parses a payload and returns its top-level object. A parse error fails the current test and
// prints the payload, but the empty object from the failed parse is still returned, so the
// caller's own field checks run and fail as well.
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
    // The same wall time under four fixed offsets. UTC must print as +00:00 and never as Z, and
    // the half- and three-quarter-hour offsets (-03:30, +05:45) must keep their minutes. The 250
    // ms print as .250.
    const std::pair<QDateTime, const char*> cases[] = {
        {QDateTime(d, t, QTimeZone::utc()), "2026-12-13T07:30:05.250+00:00"},
        {QDateTime(d, t, QTimeZone(3600)), "2026-12-13T07:30:05.250+01:00"},
        {QDateTime(d, t, QTimeZone(-(3 * 3600 + 30 * 60))), "2026-12-13T07:30:05.250-03:30"},
        {QDateTime(d, t, QTimeZone(5 * 3600 + 45 * 60)), "2026-12-13T07:30:05.250+05:45"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(iso_time_with_offset(time), QString::fromLatin1(text));
}

TEST(mqtt_payloads, a_measurement_carries_the_rec1_values_in_physical_units)
{
    sensor_channel ch;
    // The quote and the backslash have to survive JSON escaping and come back as the same string
    // after parsing.
    ch.location = QStringLiteral("Aux \"B\" \\ 2");
    ch.tsignal = 41;
    ch.speed = 742;
    ch.speed_unit = QStringLiteral("RPM /10");
    // RPM /10 and a 0.1 scale are chart settings: the expected Speed stays 742 with unit rpm.
    ch.speed_scale = 0.1;
    ch.tvoltage = 1234;
    ch.teff_dc = -7;
    ch.teff_ac = 12;
    // System 3 at a whole second, so the time must still print its milliseconds as .000.
    const QJsonObject o = parsed(measurement_payload(ch, 3, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())));
    EXPECT_EQ(o.value(QStringLiteral("system")).toInt(), 3);
    EXPECT_EQ(o.value(QStringLiteral("location")).toString(), ch.location);
    EXPECT_EQ(o.value(QStringLiteral("time")).toString(), QStringLiteral("2026-01-02T03:04:05.000+00:00"));
    // The expected Tvoltage of 12.34 mV for a stored 1234 means the stored value is divided by
    // 100, while the signal and Teff values pass through as % alarm.
    const QJsonObject v = o.value(QStringLiteral("values")).toObject();
    // The chart's display factors (RPM /10, mV x50) never reach the payload.
    const std::tuple<const char*, double, const char*> expected[] = {
        {"Tsignal", 41, "% alarm"}, {"Speed", 742, "rpm"}, {"Tvoltage", 12.34, "mV"}, {"Teff DC", -7, "% alarm"}, {"Teff AC", 12, "% alarm"},
    };
    // Each value is an object with value and unit fields, found under its display name.
    for (const auto& [name, value, unit] : expected) {
        const QJsonObject e = v.value(QLatin1String(name)).toObject();
        EXPECT_DOUBLE_EQ(e.value(QStringLiteral("value")).toDouble(), value) << name;
        EXPECT_EQ(e.value(QStringLiteral("unit")).toString(), QString::fromLatin1(unit)) << name;
    }
    // Only Speed is checked for a scale field, and it holds the record's speed_scale rather than
    // 1.
    EXPECT_DOUBLE_EQ(v.value(QStringLiteral("Speed")).toObject().value(QStringLiteral("scale")).toDouble(), 0.1) << "kept for schema 1 readers";
    EXPECT_EQ(o.value(QStringLiteral("schema")).toInt(), mqtt_schema);
}

TEST(mqtt_payloads, an_event_carries_its_system_kind_and_text_beside_the_line)
{
    // Every row's payload must carry this time (+01:00, 250 ms), not the date and time written
    // inside the line.
    const QDateTime at(QDate(2026, 12, 13), QTime(14, 3, 27, 250), QTimeZone(3600));
    struct row {
        const char* line;
        int system; // 0: the station
        const char* kind;
        const char* text;
    };
    // The text is what follows the third semicolon with trailing spaces trimmed: "Measure started
    // " loses its space. The storage row has a semicolon inside its text (/x;y.xlg), which must
    // stay, so only the first three fields are split off. A line without the prefix is kept whole
    // as a station event.
    const row rows[] = {
        {"##;12-13-2026;14:03:27;Kestra Logger software started !", 0, "station", "Kestra Logger software started !"},
        {"##;12-13-2026;14:03:27;SRE 2 Measure started ", 2, "channel", "SRE 2 Measure started"},
        {"##;12-13-2026;14:03:27;Evaluator 6 connected", 6, "link", "Evaluator 6 connected"},
        {"##;12-13-2026;14:03:27;Evaluator 1 not connected", 1, "link", "Evaluator 1 not connected"},
        {"##;12-13-2026;14:03:27;SRE 3 Main Alarm DC ON", 3, "status", "SRE 3 Main Alarm DC ON"},
        {"##;12-13-2026;14:03:27;SRE 4 Restart Alarm Inhibit Time", 4, "inhibit", "SRE 4 Restart Alarm Inhibit Time"},
        {"##;12-13-2026;14:03:27;Sensor 5 log: cannot write /x;y.xlg: No space left on device", 5, "storage",
         "Sensor 5 log: cannot write /x;y.xlg: No space left on device"},
        // A number beyond the six systems is no system.
        {"##;12-13-2026;14:03:27;SRE 12 Measure started", 0, "station", "SRE 12 Measure started"},
        {"not an event line", 0, "station", "not an event line"},
    };
    for (const row& r : rows) {
        const QJsonObject o = parsed(event_payload(QString::fromLatin1(r.line), at));
        EXPECT_EQ(o.value(QStringLiteral("event")).toString(), QString::fromLatin1(r.line)) << "the line as it was";
        EXPECT_EQ(o.value(QStringLiteral("kind")).toString(), QString::fromLatin1(r.kind)) << r.line;
        EXPECT_EQ(o.value(QStringLiteral("text")).toString(), QString::fromLatin1(r.text)) << r.line;
        // isNull holds only for a key that is present with a JSON null, because a missing key
        // reads as undefined. So an event without a system must still write "system": null.
        if (r.system == 0)
            EXPECT_TRUE(o.value(QStringLiteral("system")).isNull()) << r.line;
        else
            EXPECT_EQ(o.value(QStringLiteral("system")).toInt(), r.system) << r.line;
        EXPECT_EQ(o.value(QStringLiteral("time")).toString(), QStringLiteral("2026-12-13T14:03:27.250+01:00"));
    }
}

TEST(mqtt_payloads, online_is_an_object_with_a_state_whether_the_station_is_there_or_not)
{
    const QJsonObject there = parsed(online_body(3, 1, true));
    EXPECT_EQ(there.value(QStringLiteral("state")).toString(), QStringLiteral("online"));
    EXPECT_EQ(there.value(QStringLiteral("online")).toBool(), true);
    // offline_payload and will_payload are fixed byte constants. A clean end must read as
    // "offline" and a last will as "lost", both with online false and the schema number.
    for (const auto& [payload, state] : {std::pair{offline_payload, "offline"}, std::pair{will_payload, "lost"}}) {
        const QJsonObject gone = parsed(QByteArray(payload));
        EXPECT_EQ(gone.value(QStringLiteral("state")).toString(), QString::fromLatin1(state));
        // The default true makes a missing "online" key fail this check instead of passing it.
        EXPECT_EQ(gone.value(QStringLiteral("online")).toBool(true), false);
        EXPECT_EQ(gone.value(QStringLiteral("schema")).toInt(), mqtt_schema);
    }
}

TEST(mqtt_payloads, curves_hold_256_points_and_the_record_cylinders_only)
{
    sensor_channel ch;
    // Curve point i holds i and -i, so the last element (255) and index 9 (-9) show that no point
    // is shifted or dropped.
    for (int i = 0; i < curve_points; ++i) {
        ch.thermo_curve[static_cast<size_t>(i)] = i;
        ch.angular_curve[static_cast<size_t>(i)] = -i;
    }
    // All max_cylinders slots are filled but only six are declared, so the array must stop at six:
    // its last element is 100 + 5 = 105.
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
    // A count of 99 is capped at 24 entries.
    EXPECT_EQ(parsed(curves_payload(ch, 1, QDateTime::currentDateTime())).value(QStringLiteral("cylinder_speed")).toArray().size(), 24);
}

TEST(mqtt_payloads, the_status_body_changes_only_with_what_it_shows)
{
    sensor_channel ch;
    // status_body returns an unserialised object without a time, so two calls with equal inputs
    // compare equal.
    const published_lamps off;
    const QJsonObject a = status_body(ch, 2, off, false);
    EXPECT_EQ(a, status_body(ch, 2, off, false));
    published_lamps alarm = off;
    alarm.alarm = true;
    EXPECT_NE(a, status_body(ch, 2, alarm, false));
    // A default sensor_channel reads as connected, as the timed body below confirms, so setting it
    // false must change the body.
    ch.connected = false;
    EXPECT_NE(a, status_body(ch, 2, off, false));
    // with_time adds the time field to the body and serialises it; the other fields are kept.
    const QJsonObject timed = parsed(with_time(a, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())));
    EXPECT_EQ(timed.value(QStringLiteral("time")).toString(), QStringLiteral("2026-01-01T00:00:00.000+00:00"));
    EXPECT_TRUE(timed.value(QStringLiteral("connected")).toBool());
}
