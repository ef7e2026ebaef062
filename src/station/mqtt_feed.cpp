/*
 * Passes each log, curve and report call first to the wrapped object, then, with a publisher set
 * and a valid channel index, publishes what it saw. A measurement goes only for a linear record of
 * an open log that the pacing finds due; curves go only once both curves of a pair are complete
 * and due; the status goes only when its body differs from the last one sent; parameters go every
 * time. The per-channel arrays of curve completion, shown lamps, stopped flag and last status are
 * updated before publishing, so the status topic reflects a stop or a lost link.
 */
#include "station/mqtt_feed.h"
#include "channel/station_globals.h"
#include "logging/log_lines.h"
#include "mqtt/mqtt_payloads.h"
#include "mqtt/mqtt_publisher.h"
#include "platform/clock.h"

namespace kestra {

mqtt_feed::mqtt_feed(channel_log& log, curve_evaluation& curves, link_reports& reports, const sensor_channel_table& channels,
                     const station_globals& globals, const clock& clk)
    : log_(log), curves_(curves), reports_(reports), channels_(channels), globals_(globals), clock_(clk)
{
}

void mqtt_feed::set_publisher(mqtt_publisher* publisher)
{
    publisher_ = publisher;
    // The pacing is made anew on each call, from the publisher's settings, or default when the
    // publisher is cleared, so its earlier state is dropped.
    pacing_ = publisher ? publish_pacing(publisher->settings()) : publish_pacing();
}

void mqtt_feed::write_log_record(int channel, int record_kind)
{
    // The log is written first, so line_time finds this record's own line.
    log_.write_log_record(channel, record_kind);
    // The topic carries frames the log records, so a reader can hold one against the other.
    if (!publisher_ || record_kind != record_linear || !is_channel_index(channel))
        return;
    const sensor_channel& ch = channels_.at(channel);
    // A frame the pacing does not find due is still logged, just not published.
    if (ch.log_state != log_open
        || !pacing_.measurement_due(channel, {ch.tsignal, ch.speed, ch.tvoltage, ch.teff_dc, ch.teff_ac}, clock_.monotonic_ms(),
                                    publisher_->thinning_stage()))
        return;
    // Topics count channels from 1: index 0 is published as 1.
    publisher_->publish(mqtt_topics::measurement, channel + 1, measurement_payload(ch, channel + 1, line_time(channel)));
}

QDateTime mqtt_feed::line_time(int channel) const
{
    // The log line's own instant: a reader holding the topic against the log finds the same time,
    // also when the clock steps between the two.
    const QDateTime logged = log_.last_line_time(channel);
    // Without a valid line time the wall clock's present time stands in.
    return logged.isValid() ? logged : clock_.now();
}

void mqtt_feed::createlog(int channel)
{
    log_.createlog(channel);
    // A new log marks the channel running again; nothing is published until the next status.
    if (is_channel_index(channel))
        stopped_[static_cast<size_t>(channel)] = false;
}

void mqtt_feed::close_log(int channel)
{
    log_.close_log(channel);
    if (!is_channel_index(channel))
        return;
    // The lamps are blanked and the status published at once, so the stop shows without waiting
    // for a frame.
    stopped_[static_cast<size_t>(channel)] = true;
    shown_[static_cast<size_t>(channel)] = status_display{};
    publish_status(channel);
}

void mqtt_feed::disp_thermosignal(int channel)
{
    curves_.disp_thermosignal(channel);
    curve_done(channel, false);
}

void mqtt_feed::disp_angular(int channel)
{
    curves_.disp_angular(channel);
    curve_done(channel, true);
}

void mqtt_feed::curve_done(int channel, bool angular)
{
    // The observer runs before the publisher check, so it is told with or without a publisher.
    if (curve_observer_)
        curve_observer_(channel, angular);
    if (!publisher_ || !is_channel_index(channel))
        return;
    // Index 0 is the thermosignal curve, 1 the angular one.
    auto& complete = curve_complete_[static_cast<size_t>(channel)];
    complete[angular ? 1 : 0] = true;
    if (!complete[0] || !complete[1])
        return;
    // Both flags reset even when the pacing then refuses, so thermosignal, angular, thermosignal
    // publishes at most once and the third waits for another angular.
    complete = {false, false};
    if (!pacing_.curves_due(channel, clock_.monotonic_ms(), publisher_->thinning_stage()))
        return;
    publisher_->publish(mqtt_topics::curves, channel + 1, curves_payload(channels_.at(channel), channel + 1, clock_.now()));
}

void mqtt_feed::speed_limits(int channel, int32_t rated_speed, int32_t overspeed)
{
    reports_.speed_limits(channel, rated_speed, overspeed);
}

void mqtt_feed::status_shown(int channel, const status_display& shown)
{
    reports_.status_shown(channel, shown);
    if (is_channel_index(channel)) {
        // Kept without a publisher too, so a later status publish has the current lamps.
        shown_[static_cast<size_t>(channel)] = shown;
        // A status frame is heard only from a started channel.
        stopped_[static_cast<size_t>(channel)] = false;
    }
    publish_status(channel);
}

void mqtt_feed::connection_lost(int channel)
{
    reports_.connection_lost(channel);
    // The panel's lamps go out with the link.
    if (is_channel_index(channel))
        shown_[static_cast<size_t>(channel)] = status_display{};
    publish_status(channel);
}

void mqtt_feed::parameters_decoded(int channel)
{
    reports_.parameters_decoded(channel);
    // Parameter sets are not paced.
    if (publisher_ && is_channel_index(channel))
        publisher_->publish(mqtt_topics::parameters, channel + 1, parameters_payload(channels_.at(channel), channel + 1, clock_.now()));
}

void mqtt_feed::publish_status(int channel)
{
    if (!publisher_ || !is_channel_index(channel))
        return;
    const status_display& s = shown_[static_cast<size_t>(channel)];
    const published_lamps lamps{s.alarm_lamp, s.prealarm_lamp, s.ready_lamp, s.inhibit_active, s.inhibit_remaining};
    // The body carries no time, so comparing it with the last one ignores the clock; the time is
    // added only to what is sent.
    QJsonObject body = status_body(channels_.at(channel), channel + 1, lamps, globals_.alarm_latched.at(channel),
                                   stopped_[static_cast<size_t>(channel)]);
    QJsonObject& last = last_status_[static_cast<size_t>(channel)];
    if (body == last)
        return;
    last = body;
    publisher_->publish(mqtt_topics::status, channel + 1, with_time(std::move(body), clock_.now()));
}

} // namespace kestra
