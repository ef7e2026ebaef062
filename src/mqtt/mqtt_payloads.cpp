/*
 * Builds the compact JSON bodies of the MQTT topics from a sensor_channel record, an event line or
 * station state. The measurement, curves and parameters bodies start from head, which holds
 * schema, time, system and location. status_body returns a QJsonObject without time so the owner
 * can compare bodies, and with_time then adds the time and serialises it. Every time passes
 * through iso_time_with_offset. marked_queued parses a stored body again to stamp it with its
 * queueing time.
 */
#include "mqtt/mqtt_payloads.h"
#include "channel/value_units.h"
#include "mqtt/event_fields.h"
#include "mqtt/mqtt_topics.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace kestra {

namespace {

// array_of reads exactly this many entries from each curve's data(), whatever the record's
// cylinder count.
constexpr int published_curve_points = 256;

// These are the fields shared by the measurement, curves and parameters bodies. status_body writes
// its own head, without the time.
QJsonObject head(const sensor_channel& ch, int n, const QDateTime& time)
{
    QJsonObject o;
    o.insert(QStringLiteral("schema"), mqtt_schema);
    o.insert(QStringLiteral("time"), iso_time_with_offset(time));
    o.insert(QStringLiteral("system"), n);
    o.insert(QStringLiteral("location"), ch.location);
    return o;
}

// A value in its physical unit, as the table of units names it.
QJsonObject value(const value_unit& u, int32_t raw)
{
    // physical_value converts the raw register value through the unit table entry, and unit_text
    // gives the unit's label.
    return QJsonObject{{QStringLiteral("value"), physical_value(u, raw)}, {QStringLiteral("unit"), unit_text(u.unit)}};
}

template <typename T>
QJsonArray array_of(const T* values, int count)
{
    // Each element becomes a double, since JSON numbers are doubles. A count of 0 gives an empty
    // array.
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(static_cast<double>(values[i]));
    return a;
}

// A negative NUMZYL gives 0 cylinders, so the per-cylinder arrays come out empty. A value above
// max_cylinders is cut to max_cylinders.
int cylinders(const sensor_channel& ch) { return std::clamp<int>(ch.NUMZYL, 0, max_cylinders); }

// Compact form has no spaces or line breaks, which keeps the payloads small.
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

QString iso_time_with_offset(const QDateTime& t)
{
    const int offset = t.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    // offsetFromUtc is in seconds, and its sign is taken before abs. For example, -16200 gives "-"
    // and 270 minutes, which is "-04:30". An offset of 3600 gives "+01:00", and an offset of 0
    // gives "+00:00".
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray measurement_payload(const sensor_channel& ch, int n, const QDateTime& time)
{
    QJsonObject o = head(ch, n, time);
    // Names as the log header gives them, values in physical units. The speed's "scale" (the
    // chart's display factor) is schema 1's, kept for one more version.
    QJsonObject speed = value(unit_speed, ch.speed);
    speed.insert(QStringLiteral("scale"), ch.speed_scale);
    QJsonObject values;
    // raw[i] pairs with measurement_units[i], so this order follows that table's order.
    const int32_t raw[] = {ch.tsignal, ch.speed, ch.tvoltage, ch.teff_dc, ch.teff_ac};
    for (size_t i = 0; i < measurement_units.size(); ++i)
        values.insert(unit_text(measurement_units[i].name), value(measurement_units[i], raw[i]));
    // This is inserted after the loop, so it replaces any entry the loop wrote under the same
    // name, and the speed keeps its scale.
    values.insert(unit_text(unit_speed.name), speed);
    o.insert(QStringLiteral("values"), values);
    return compact(o);
}

QByteArray curves_payload(const sensor_channel& ch, int n, const QDateTime& time)
{
    QJsonObject o = head(ch, n, time);
    // Both curves always have 256 points, independent of the cylinder count.
    o.insert(QStringLiteral("thermo_curve"), array_of(ch.thermo_curve.data(), published_curve_points));
    o.insert(QStringLiteral("angular_curve"), array_of(ch.angular_curve.data(), published_curve_points));
    // The same clamped count is written as "cylinders" and bounds all four arrays, so each array
    // is exactly as long as the stated number.
    const int count = cylinders(ch);
    o.insert(QStringLiteral("cylinders"), count);
    o.insert(QStringLiteral("cylinder_speed"), array_of(ch.cyl_speed.data(), count));
    o.insert(QStringLiteral("cylinder_speed_deviation"), array_of(ch.cyl_speed_dev.data(), count));
    o.insert(QStringLiteral("cylinder_thermosignal"), array_of(ch.cyl_thermo.data(), count));
    o.insert(QStringLiteral("cylinder_thermosignal_deviation"), array_of(ch.cyl_thermo_dev.data(), count));
    return compact(o);
}

QJsonObject status_body(const sensor_channel& ch, int n, const published_lamps& lamps, bool alarm_latched, bool stopped)
{
    QJsonObject o;
    o.insert(QStringLiteral("schema"), mqtt_schema);
    o.insert(QStringLiteral("system"), n);
    o.insert(QStringLiteral("location"), ch.location);
    // A stopped channel reads as not connected, even when its Evaluator is still answering.
    o.insert(QStringLiteral("connected"), ch.connected && !stopped);
    // As the Modbus link state says it: the values are live only from a started, heard system.
    o.insert(QStringLiteral("data_valid"), ch.connected && !stopped);
    o.insert(QStringLiteral("stopped"), stopped);
    o.insert(QStringLiteral("status_word1"), ch.status_word1);
    o.insert(QStringLiteral("status_word2"), ch.status_word2);
    o.insert(QStringLiteral("firmware"), ch.status_fw);
    o.insert(QStringLiteral("evaluator_mode"), ch.evaluator_mode);
    o.insert(QStringLiteral("lamps"), QJsonObject{{QStringLiteral("alarm"), lamps.alarm},
                                                  {QStringLiteral("prealarm"), lamps.prealarm},
                                                  {QStringLiteral("ready"), lamps.ready}});
    // These come from the channel's latches, while "lamps" holds what the panel shows after
    // evaluation.
    o.insert(QStringLiteral("main_alarm"), ch.latches.latch_main_alarm);
    o.insert(QStringLiteral("prealarm"), ch.latches.latch_prealarm);
    o.insert(QStringLiteral("alarm_latched"), alarm_latched);
    o.insert(QStringLiteral("inhibit"), QJsonObject{{QStringLiteral("active"), lamps.inhibit_active},
                                                    {QStringLiteral("state"), ch.inhibit_state},
                                                    {QStringLiteral("remaining"), lamps.inhibit_remaining}});
    return o;
}

QByteArray with_time(QJsonObject body, const QDateTime& time)
{
    // body is taken by value, so the caller's copy stays without a time and can still be compared
    // with the next one.
    body.insert(QStringLiteral("time"), iso_time_with_offset(time));
    return compact(body);
}

QByteArray online_body(qint64 queued, qint64 dropped, bool dropping)
{
    // This is built only for the connected state, so "online" is always true here. The will
    // message carries the offline value.
    return compact(QJsonObject{{QStringLiteral("dropped"), dropped},
                               {QStringLiteral("online"), true},
                               {QStringLiteral("queue"), dropping ? QStringLiteral("dropping") : QStringLiteral("ok")},
                               {QStringLiteral("queued"), queued},
                               {QStringLiteral("schema"), mqtt_schema},
                               {QStringLiteral("state"), QStringLiteral("online")}});
}

QByteArray event_payload(const QString& line, const QDateTime& time)
{
    const event_fields f = parse_event_line(line);
    // "event" is the line as the event file has it (schema 1's only field, kept).
    return compact(QJsonObject{{QStringLiteral("event"), line},
                               {QStringLiteral("kind"), f.kind},
                               {QStringLiteral("schema"), mqtt_schema},
                               {QStringLiteral("system"), f.system > 0 ? QJsonValue(f.system) : QJsonValue()},
                               {QStringLiteral("text"), f.text},
                               {QStringLiteral("time"), iso_time_with_offset(time)}});
}

QByteArray engineer_call_payload(bool active, int call_after_s, const QDateTime& time)
{
    return compact(QJsonObject{{QStringLiteral("active"), active},
                               {QStringLiteral("call_after_s"), call_after_s},
                               {QStringLiteral("schema"), mqtt_schema},
                               {QStringLiteral("time"), iso_time_with_offset(time)}});
}

QByteArray marked_queued(const QByteArray& payload, const QDateTime& queued)
{
    // A body that does not parse as a JSON object is returned unchanged and unmarked. An existing
    // "queued" key is overwritten.
    QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!doc.isObject())
        return payload;
    QJsonObject o = doc.object();
    o.insert(QStringLiteral("queued"), iso_time_with_offset(queued));
    return compact(o);
}

QByteArray parameters_payload(const sensor_channel& ch, int n, const QDateTime& time)
{
    QJsonObject o = head(ch, n, time);
    const int count = cylinders(ch);
    // Each parameter goes out as its raw register value under the Evaluator's own name, with no
    // unit conversion, unlike measurement_payload.
    const std::pair<const char*, int32_t> fields[] = {
        {"ALARMLEVEL", ch.ALARMLEVEL},   {"PREALARMLEVEL", ch.PREALARMLEVEL}, {"RATEDSPEED", ch.RATEDSPEED},
        {"OVERSPEED", ch.OVERSPEED},     {"ENGINETYPE", ch.ENGINETYPE},       {"NUMZYL", ch.NUMZYL},
        {"CYLCONF", ch.CYLCONF},         {"IMPOFFSET", ch.IMPOFFSET},         {"TSTTIME", ch.TSTTIME},
        {"TSTLEN", ch.TSTLEN},           {"IALARMLEVEL1", ch.IALARMLEVEL1},   {"IALARMLEVEL2", ch.IALARMLEVEL2},
        {"IALMRPM", ch.IALMRPM},         {"IALARMDELAY", ch.IALARMDELAY},     {"IALARMLEN", ch.IALARMLEN},
        {"IALARMLEVEL", ch.IALARMLEVEL}, {"THEFF_ALM", ch.THEFF_ALM},         {"THEFF_CNT", ch.THEFF_CNT},
        {"ALMINHIBIT_TIME", ch.ALMINHIBIT_TIME}, {"DCALARMPERCENT", ch.DCALARMPERCENT},
    };
    QJsonObject p;
    for (const auto& [name, v] : fields)
        p.insert(QString::fromLatin1(name), v);
    // Like the curve arrays, these use the clamped cylinder count.
    p.insert(QStringLiteral("FIRINGORDER"), array_of(ch.FIRINGORDER.data(), count));
    p.insert(QStringLiteral("FIRINGANGLE"), array_of(ch.FIRINGANGLE.data(), count));
    // trimmed drops the padding that surrounds these fixed-width texts.
    p.insert(QStringLiteral("FWVERS"), ch.FWVERS.trimmed());
    p.insert(QStringLiteral("EVASNR"), ch.EVASNR.trimmed());
    p.insert(QStringLiteral("speed_unit"), ch.speed_unit);
    o.insert(QStringLiteral("parameters"), p);
    return compact(o);
}

} // namespace kestra
