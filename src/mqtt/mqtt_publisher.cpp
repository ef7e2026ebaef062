/*
 * Every message passes through the disk queue before it reaches the broker. publish appends to the
 * queue, charges the day's budget and arms the batch timer; pump then hands queued messages to the
 * link until the window of unacknowledged ones is full. Acknowledgements mark entries in
 * in_flight_, and only the acknowledged run at its front advances the queue's acknowledged
 * position, so the queue lets messages go strictly in order. The handle_ members track the link's
 * state and reset the once-per-episode report flags, while report and tell carry status lines to
 * the trace, the sinks and the retained online topic. start must succeed before publish does
 * anything, and stop hands over what it can, says offline and saves the queue index.
 */
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_connection.h"
#include "mqtt/mqtt_payloads.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include <algorithm>

namespace kestra {

// root_ and queue_ read settings_, which is declared before them, so they see the moved-in
// settings and not the moved-from parameter.
mqtt_publisher::mqtt_publisher(mqtt_settings settings, const QString& queue_directory, status_sink status, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), root_(topic_root(settings_)), status_(std::move(status)),
      queue_(queue_directory, settings_.queue_bytes), budget_(settings_.budget_bytes_per_day)
{
    // Gives now_ms its time base when no clock is set.
    since_start_.start();
    // Stays idle until start() starts it.
    index_timer_.setInterval(1000);
    connect(&index_timer_, &QTimer::timeout, this, &mqtt_publisher::index_tick);
    // Single shot and started by publish only when inactive, so messages published within the 50
    // ms after the first one go out in one pump.
    batch_timer_.setSingleShot(true);
    batch_timer_.setInterval(batch_delay_ms);
    connect(&batch_timer_, &QTimer::timeout, this, &mqtt_publisher::pump);
}

mqtt_publisher::~mqtt_publisher() { stop(); }

QString mqtt_publisher::broker_name() const { return settings_.host + QLatin1Char(':') + QString::number(settings_.port); }

void mqtt_publisher::report(const QString& text)
{
    trace_line(text);
    if (status_)
        status_(text);
}

// A queue that cannot open returns false before any timer starts, and publish then returns at once
// because opened_ stays false.
bool mqtt_publisher::start(bool connect_to_broker)
{
    opened_ = queue_.open();
    if (!opened_)
        return false;
    index_timer_.start();
    report(QStringLiteral("MQTT: publishing to ") + broker_name() + QStringLiteral(" under ") + root_
           + QStringLiteral(", ") + QString::number(queue_.pending()) + QStringLiteral(" messages queued"));
    if (!connect_to_broker)
        return true;
    // The online topic goes to the link as the topic of its last will.
    connection_ = make_link_ ? make_link_(settings_, online_topic()) : std::make_unique<mqtt_connection>(settings_, online_topic());
    connect(connection_.get(), &mqtt_link::connected, this, &mqtt_publisher::handle_connected);
    connect(connection_.get(), &mqtt_link::disconnected, this, &mqtt_publisher::handle_disconnected);
    connect(connection_.get(), &mqtt_link::acknowledged, this, &mqtt_publisher::handle_acknowledged);
    // A link that fails to start stays in connection_ but never connected_, so messages go on
    // piling up in the queue.
    if (connection_->start())
        return true;
    report(QStringLiteral("MQTT broker ") + broker_name()
           + QStringLiteral(": the [MQTT] settings cannot be used (the trace says why); messages stay queued"));
    return false;
}

void mqtt_publisher::publish(const mqtt_topic& topic, int system, const QByteArray& payload)
{
    publish(topic_suffix(topic, system), payload, topic.retained);
}

QByteArray mqtt_publisher::online_topic() const { return (root_ + topic_suffix(mqtt_topics::online)).toUtf8(); }

void mqtt_publisher::publish(const QString& suffix, const QByteArray& payload, bool retain)
{
    if (!opened_)
        return;
    // Compared after the append to see whether this message made the queue drop older ones.
    const qint64 dropped_before = queue_.dropped();
    // What waits for the broker says so, or a dashboard could take an hour-old status for now.
    const QByteArray body = !connected_ && clock_ ? marked_queued(payload, clock_->now()) : payload;
    const QByteArray topic = (root_ + suffix).toUtf8();
    const bool queued = queue_.append({topic, body, mqtt_qos, retain});
    // The budget is charged only for a message the queue took: topic, body and the fixed overhead,
    // e.g. a 40-byte topic and a 200-byte body cost 250 bytes.
    if (queued)
        budget_.spend(topic.size() + body.size() + message_overhead_bytes, now_ms());
    // A failed append, or a failure episode still open, lets tell_queue_failure decide whether an
    // episode begins or ends.
    if (!queued || write_failure_told_)
        tell_queue_failure(dropped_before);
    // A drop forced by short free space takes precedence over the full-queue report; both are said
    // once until handle_connected clears their flags.
    if (queue_.take_gave_way()) {
        if (!space_reported_) {
            space_reported_ = true;
            tell(QStringLiteral("MQTT: the queue gives way to the logs (") + queue_.directory()
                 + QStringLiteral(" is short of free space), the oldest messages are dropped"));
        }
    } else if (queued && queue_.dropped() != dropped_before && !drop_reported_) {
        drop_reported_ = true;
        report(QStringLiteral("MQTT: queue full (") + QString::number(queue_.capacity() / (1024 * 1024))
               + QStringLiteral(" MB), the oldest messages are dropped"));
        publish_online();
    }
    // While the broker is away nothing is pumped; the queue just grows.
    if (connected_ && !batch_timer_.isActive())
        batch_timer_.start();
}

qint64 mqtt_publisher::now_ms() const { return clock_ ? clock_->monotonic_ms() : since_start_.elapsed(); }

// Each change of stage is said once through told_stage_; since that starts at none, a first call
// that finds none says nothing.
thinning mqtt_publisher::thinning_stage()
{
    const thinning stage = budget_.stage(now_ms());
    if (stage == told_stage_)
        return stage;
    told_stage_ = stage;
    // The budget is shown in MB with up to six significant digits, so a 50 MB budget reads "50
    // MB".
    const QString budget = QString::number(double(budget_.bytes_per_day()) / (1024 * 1024), 'g', 6) + QStringLiteral(" MB");
    switch (stage) {
    case thinning::none:
        tell(QStringLiteral("MQTT: back within the day's budget of ") + budget + QStringLiteral(", measurements and curves are sent as set"));
        break;
    case thinning::no_curves:
        tell(QStringLiteral("MQTT: %1 % of the day's budget of ").arg(int(publish_budget::curves_off_share * 100)) + budget
             + QStringLiteral(" is used, curves are held back (they stay in the logs)"));
        break;
    case thinning::sparse_measurements:
        tell(QStringLiteral("MQTT: %1 % of the day's budget of ").arg(int(publish_budget::sparse_share * 100)) + budget
             + QStringLiteral(" is used, curves are held back and measurements thinned to one a minute (all stay in the logs)"));
        break;
    }
    return stage;
}

void mqtt_publisher::tell(const QString& text)
{
    report(text);
    if (events_)
        events_(text);
    // A subscriber sees the queue's state change too.
    publish_online();
}

// Goes straight to the link, outside the queue and the window, so its acknowledgement finds no
// in_flight_ entry and handle_acknowledged ignores it.
void mqtt_publisher::publish_online()
{
    if (connected_ && connection_ && !stopping_)
        connection_->publish(online_topic(), online_body(queue_.pending(), queue_.dropped(), write_failure_told_), mqtt_qos,
                             mqtt_topics::online.retained);
}

// The first failing write opens an episode and the first working one closes it with the drops
// between, e.g. 10 dropped at the start and 25 at the end report "15 dropped".
void mqtt_publisher::tell_queue_failure(qint64 dropped_before)
{
    if (queue_.writing_fails() && !write_failure_told_) {
        write_failure_told_ = true;
        // The count from before the failing append, so the message that failed is among those
        // reported.
        dropped_at_write_failure_ = dropped_before;
        tell(QStringLiteral("MQTT: messages cannot be queued in ") + queue_.directory() + QStringLiteral(" (")
             + queue_.write_error() + QStringLiteral("), they are dropped"));
    } else if (!queue_.writing_fails() && write_failure_told_) {
        write_failure_told_ = false;
        tell(QStringLiteral("MQTT: messages are queued again, ") + QString::number(queue_.dropped() - dropped_at_write_failure_)
             + QStringLiteral(" dropped"));
    }
}

void mqtt_publisher::pump()
{
    if (!connected_ || !connection_ || stopping_)
        return;
    // After a reconnection no new message is handed over until every resent one is acknowledged
    // and in_flight_ is empty.
    if (resend_pending_) {
        if (!in_flight_.empty())
            return;
        resend_pending_ = false;
    }
    while (in_flight_.size() < static_cast<size_t>(window)) {
        // The pair holds the message and the queue position after it, which its acknowledgement
        // later confirms.
        auto next = queue_.next();
        if (!next)
            return;
        const int id = connection_->publish(next->first.topic, next->first.payload, next->first.qos, next->first.retain);
        if (id < 0) {
            // The link went meanwhile; its report follows and the message is sent after it.
            queue_.rewind();
            for (size_t i = 0; i < in_flight_.size(); ++i)
                queue_.next();
            return;
        }
        // Entries stay in queue order, which handle_acknowledged relies on.
        in_flight_.push_back({id, next->second, false});
    }
}

void mqtt_publisher::handle_connected()
{
    // A second connected report without a disconnection in between changes nothing.
    if (connected_)
        return;
    connected_ = true;
    publish_online();
    QString text = QStringLiteral("MQTT broker ") + broker_name() + (ever_connected_ ? QStringLiteral(" found again, ") : QStringLiteral(" found, "))
                   + QString::number(queue_.pending()) + QStringLiteral(" messages queued");
    // Counts drops since the outage began, e.g. 100 dropped at the loss and 130 now give "30
    // dropped while it was away"; on the first connection the base is 0.
    const qint64 dropped = queue_.dropped() - dropped_at_outage_start_;
    if (dropped > 0)
        text += QStringLiteral(", ") + QString::number(dropped) + QStringLiteral(" dropped while it was away");
    // The library sends again what it held unacknowledged when the link went; the broker may
    // have had some of it, which QoS 1 allows to arrive twice.
    if (!in_flight_.empty())
        text += QStringLiteral(", ") + QString::number(in_flight_.size()) + QStringLiteral(" unacknowledged sent again");
    // in_flight_ is kept across the outage; resend_pending_ holds pump back until those entries
    // are acknowledged.
    sent_again_ += static_cast<qint64>(in_flight_.size());
    resend_pending_ = !in_flight_.empty();
    ever_connected_ = true;
    lost_reported_ = false;
    drop_reported_ = false;
    space_reported_ = false;
    report(text);
    pump();
}

// Repeated failures while not connected are reported once, until the next connection clears
// lost_reported_; the first is worded as "not reachable".
void mqtt_publisher::handle_disconnected(const QString& reason)
{
    const bool was_connected = connected_;
    connected_ = false;
    if (!was_connected && lost_reported_)
        return;
    lost_reported_ = true;
    dropped_at_outage_start_ = queue_.dropped();
    report(QStringLiteral("MQTT broker ") + broker_name() + (was_connected ? QStringLiteral(" lost (") : QStringLiteral(" not reachable ("))
           + reason + QStringLiteral("), ") + QString::number(queue_.pending()) + QStringLiteral(" messages queued"));
}

// Acknowledgements may come out of order: with 7, 8 and 9 in flight, 8 alone only marks its entry,
// and a later 7 pops both and moves the queue past 8.
void mqtt_publisher::handle_acknowledged(int message_id)
{
    const auto it = std::find_if(in_flight_.begin(), in_flight_.end(), [message_id](const in_flight& f) { return f.message_id == message_id; });
    if (it == in_flight_.end())
        return; // "online", or a message of a window already given up
    it->acknowledged = true;
    while (!in_flight_.empty() && in_flight_.front().acknowledged) {
        queue_.acknowledge(in_flight_.front().end);
        in_flight_.pop_front();
    }
    // Refills the window that the popped entries freed.
    pump();
}

void mqtt_publisher::index_tick() { queue_.sync_tick(); }

// Also runs from the destructor; a second call finds the timers stopped and connection_ empty, and
// only saves the index again.
void mqtt_publisher::stop()
{
    index_timer_.stop();
    batch_timer_.stop();
    if (connection_) {
        // The last messages (the stop event among them) go now, not at the next start.
        pump();
        // Set after the final pump so that tell and publish_online during the link's grace send no
        // more online messages.
        stopping_ = true;
        if (connected_)
            connection_->publish(online_topic(), offline_payload, mqtt_qos, mqtt_topics::online.retained);
        // Acknowledgements that come within the link's grace are reported from here.
        connection_->stop();
        connection_.reset();
    }
    connected_ = false;
    // The index is saved only when the queue was opened.
    if (opened_)
        queue_.save_index();
}

} // namespace kestra
