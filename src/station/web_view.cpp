/*
 * Answers the browser view's questions by reading the station's channels, panel models, globals,
 * alarm list, evaluator matrices, event file and log settings, turning them into JSON or plain
 * values. Systems are numbered 1..channel_count and read slot system − 1. Two pieces of state are
 * its own: a trend history per slot, created by sample and moved by shift_times, and the
 * acknowledgements recorded by alarm_changed, which alarm_rows joins onto the alarm list's rows by
 * a "system/alarm id" key.
 */
#include "station/web_view.h"
#include "alarms/engineer_call_text.h"
#include "logging/log_directory.h"
#include "logging/log_naming.h"
#include "station/station.h"
#include "web/trend_json.h"
#include <QSysInfo>
#include <cmath>

namespace kestra {

namespace {

// Key of acknowledged_: system 3 with alarm id x gives "3/x", so equal ids of different systems
// stay apart.
QString alarm_key(int system, const QString& alarm_id) { return QString::number(system) + QLatin1Char('/') + alarm_id; }

// ISO 8601 with the UTC offset in force at that instant; null for no time.
QJsonValue iso_time(const QDateTime& t)
{
    if (!t.isValid())
        return QJsonValue();
    // Re-expressing the time at its own offset keeps the instant and makes the text end with that
    // offset, e.g. +02:00.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

template <typename T>
QJsonArray first_values(const std::array<T, max_cylinders>& values, int count)
{
    // Takes the first count entries as doubles; callers keep count within 0..max_cylinders, as
    // bars does by clamping.
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(static_cast<double>(values[static_cast<size_t>(i)]));
    return out;
}

QJsonArray block_array(const sample_block& block)
{
    QJsonArray out;
    for (int32_t v : block)
        out.append(v);
    return out;
}

} // namespace

web_view::web_view(station& st) : st_(st) {}

QString web_view::station_name() const { return QSysInfo::machineHostName(); }

// Installed means within 1..channel_count and not above globals().sensor_count; with sensor_count
// 4, systems 5 and 6 are not installed.
bool web_view::installed(int system) const { return system >= 1 && system <= channel_count && system <= st_.globals().sensor_count; }

QJsonArray web_view::systems() const
{
    QJsonArray out;
    // Lists every system, installed or not, so the browser can show the empty places too.
    for (int s = 1; s <= channel_count; ++s)
        out.append(QJsonObject{{QStringLiteral("system"), s},
                               {QStringLiteral("installed"), installed(s)},
                               {QStringLiteral("location"), st_.channels().at(s - 1).location}});
    return out;
}

QJsonObject web_view::panel_view(int system) const
{
    const int slot = system - 1;
    const sensor_channel& ch = st_.channels().at(slot);
    const panel_model& p = st_.panels().at(slot);
    const station_globals& g = st_.globals();
    // A system that is not installed never counts as started, whatever channel_started holds.
    const bool started = installed(system) && g.channel_started[slot];
    QString status;
    // The first matching case wins, in this order; a started, connected system with both alarm and
    // prealarm lamps lit reports "alarm", and one with no lamp but the inhibit label shown reports
    // "alarm inhibit".
    if (!installed(system))
        status = QStringLiteral("not installed");
    else if (!started)
        status = QStringLiteral("stopped");
    else if (!ch.connected)
        status = QStringLiteral("no connection");
    else if (p.LED_Alarm)
        status = QStringLiteral("alarm");
    else if (p.LED_prealarm)
        status = QStringLiteral("prealarm");
    else if (p.Lbl_alminhibit_visible)
        status = QStringLiteral("alarm inhibit");
    else
        status = p.LED_Rdy ? QStringLiteral("ready") : QStringLiteral("not ready");
    return {{QStringLiteral("location"), ch.location},
            {QStringLiteral("thermo"), p.digi_Thermo},
            {QStringLiteral("speed"), p.dig_drehzahl},
            {QStringLiteral("tvoltage"), p.t_mv},
            {QStringLiteral("teff_dc"), ch.teff_dc},
            {QStringLiteral("teff_ac"), ch.teff_ac},
            {QStringLiteral("lamps"), QJsonObject{{QStringLiteral("alarm"), p.LED_Alarm},
                                                  {QStringLiteral("prealarm"), p.LED_prealarm},
                                                  {QStringLiteral("ready"), p.LED_Rdy}}},
            {QStringLiteral("status"), status},
            {QStringLiteral("inhibit_s"), p.Lbl_inhtime_visible ? QJsonValue(ch.inhibit_remaining) : QJsonValue()},
            {QStringLiteral("units"), QJsonObject{{QStringLiteral("thermo"), ch.th_dig_val ? QStringLiteral("Teff %DCA") : QStringLiteral("Tsig %DCA")},
                                                  {QStringLiteral("speed"), ch.speed_unit},
                                                  {QStringLiteral("tvoltage"), QStringLiteral("mV")},
                                                  {QStringLiteral("teff_dc"), QStringLiteral("%")},
                                                  {QStringLiteral("teff_ac"), QStringLiteral("%")}}},
            {QStringLiteral("stale"), !started || !ch.connected}};
}

QJsonArray web_view::alarm_rows() const
{
    QJsonArray rows;
    for (const alarm_entry& e : st_.alarms().rows()) {
        const auto ack = acknowledged_.constFind(alarm_key(e.system, e.alarm_id));
        // An acknowledgement is shown only while the row is still active and acknowledged; a
        // record left for a row in any other state is ignored.
        const bool known = ack != acknowledged_.cend() && e.state == alarm_state::active_acknowledged;
        rows.append(QJsonObject{{QStringLiteral("system"), e.system},
                                {QStringLiteral("location"), e.location},
                                {QStringLiteral("alarm_id"), e.alarm_id},
                                {QStringLiteral("text"), e.text},
                                {QStringLiteral("raised"), iso_time(e.raised)},
                                {QStringLiteral("cleared"), iso_time(e.cleared)},
                                {QStringLiteral("state"), alarm_state_name(e.state)},
                                {QStringLiteral("by"), known ? QJsonValue(ack->by) : QJsonValue()},
                                {QStringLiteral("acknowledged"), known ? QJsonValue(ack->at) : QJsonValue()}});
    }
    return rows;
}

QJsonObject web_view::engineer_call() const
{
    const bool on = st_.alarms().engineer_call();
    const int after_s = st_.alarms().call_after_s();
    return {{QStringLiteral("on"), on}, {QStringLiteral("after_s"), after_s},
            {QStringLiteral("text"), on ? engineer_call_text(true, after_s) : QString()}};
}

void web_view::alarm_changed(const alarm_transition& change)
{
    const QString key = alarm_key(change.system, change.alarm_id);
    // A named acknowledgement records who and when; an acknowledged change without a name keeps
    // any earlier record; every other state drops it, so a re-raised alarm shows no acknowledger.
    if (change.state == alarm_state::active_acknowledged && !change.by.isEmpty()) {
        // Builds the time at the offset the change carries, so the text keeps the offset in force
        // when it was acknowledged, not the current one.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(change.utc_ms, Qt::OffsetFromUTC, change.utc_offset_s);
        acknowledged_.insert(key, {change.by, at.toString(Qt::ISODateWithMs)});
    } else if (change.state != alarm_state::active_acknowledged) {
        acknowledged_.remove(key);
    }
}

QJsonObject web_view::bars(int system) const
{
    const sensor_channel& ch = st_.channels().at(system - 1);
    // Clamping keeps the copies inside the cylinder arrays; a negative NUMZYL gives 0 bars, one
    // above max_cylinders gives max_cylinders.
    const int count = std::clamp(ch.NUMZYL, 0, max_cylinders);
    return {{QStringLiteral("cylinders"), count},
            {QStringLiteral("speed"), first_values(ch.cyl_speed, count)},
            {QStringLiteral("speed_dev"), first_values(ch.cyl_speed_dev, count)},
            {QStringLiteral("thermo"), first_values(ch.cyl_thermo, count)},
            {QStringLiteral("thermo_dev"), first_values(ch.cyl_thermo_dev, count)}};
}

QJsonObject web_view::polar(int system) const
{
    const int slot = system - 1;
    // Each curve is the slot's column of the evaluator's matrix, one array element per block
    // value.
    return {{QStringLiteral("thermo"), block_array(st_.evaluator().thermo_matrix().column(slot))},
            {QStringLiteral("angular"), block_array(st_.evaluator().angular_matrix().column(slot))}};
}

QJsonObject web_view::trend(int system, int span_s, int width) const
{
    // The window ends at the clock's current time; a slot that has had no sample passes a null
    // history.
    return trend_json(histories_[static_cast<size_t>(system - 1)].get(), system, st_.clk().now().toMSecsSinceEpoch(), span_s, width);
}

std::vector<web_log_place> web_view::log_places() const
{
    std::vector<web_log_place> out;
    // Only installed systems have a log place, so the browser never offers logs of absent systems.
    for (int s = 1; s <= channel_count; ++s)
        if (installed(s))
            out.push_back({s, log_directory(st_.ini(), s), log_label(st_.channels().at(s - 1).location, s)});
    return out;
}

// An empty path when the event file is off tells the browser there is none.
QString web_view::event_file_path() const { return st_.events().enabled() ? st_.events().path() : QString(); }

void web_view::sample(int slot, qint64 utc_ms, const web_feed::trace_values& values)
{
    // Histories are made on a slot's first sample, so a slot never sampled keeps none.
    auto& h = histories_[static_cast<size_t>(slot)];
    if (!h)
        h = std::make_unique<trend_history>();
    trend_history::values v;
    for (size_t k = 0; k < v.size(); ++k)
        v[k] = values[k] ? *values[k] : std::nan("");
    h->append(utc_ms, v);
}

void web_view::shift_times(qint64 delta_ms)
{
    // Moves every stored time by delta_ms; slots without a history are skipped.
    for (auto& h : histories_)
        if (h)
            h->shift_times(delta_ms);
}

} // namespace kestra
