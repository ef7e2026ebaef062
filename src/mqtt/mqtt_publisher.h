#pragma once
#include "mqtt/disk_queue.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/mqtt_topics.h"
#include "mqtt/publish_budget.h"
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

namespace kestra {

class clock;
class mqtt_link;

// Publishes the station's messages under "<prefix>/<station>/" and loses none of them: every
// message goes to the disk queue first and leaves it only when the broker acknowledged it
// (QoS 1), in queue order. While the broker is away the queue grows and drains when it is back,
// also after a restart of the station. The connection's reports arrive as calls of the handle_
// members, so tests drive them directly.
class mqtt_publisher : public QObject {
    Q_OBJECT
public:
    // Where the status text learns what the trace learns about the broker.
    using status_sink = std::function<void(const QString&)>;
    // Makes the link start() uses (settings, the topic of the last will); by default the
    // libmosquitto connection.
    using link_factory = std::function<std::unique_ptr<mqtt_link>(const mqtt_settings&, const QByteArray& will_topic)>;

    // queue_directory: "mqtt-queue" in the working directory. Nothing connects before start().
    mqtt_publisher(mqtt_settings settings, const QString& queue_directory, status_sink status = {}, QObject* parent = nullptr);
    ~mqtt_publisher() override;

    // Opens the queue and starts connecting (false, traced, when either cannot be used;
    // messages are then dropped). connect_to_broker false: the queue only (tests).
    bool start(bool connect_to_broker = true);
    // Where messages that could not be queued are told once per episode besides the status text
    // (the station's event file).
    void set_event_sink(status_sink events) { events_ = std::move(events); }
    // The queue leaves this much of its file system to the logs ([Storage] min_free_mb).
    void set_free_space_reserve(qint64 bytes, disk_queue::free_space_probe free_space = {})
    {
        queue_.set_reserve(bytes, std::move(free_space));
    }
    // With a clock, a message queued while the broker is away says when, in "queued".
    void set_clock(const clock* clk) { clock_ = clk; }
    // Before start(): the link to use instead of the libmosquitto connection.
    void set_link_factory(link_factory make) { make_link_ = std::move(make); }
    // Queues one message to <root><suffix> (QoS 1) and sends what the link can take.
    void publish(const QString& suffix, const QByteArray& payload, bool retain = false);
    // The same to one of the station's topics, retained as the topic is (system: 1..6 for a
    // per-system topic).
    void publish(const mqtt_topic& topic, int system, const QByteArray& payload);
    // A clean end in bounded time: what is queued is handed to the link, "online" goes "false",
    // the link gets its grace to deliver, and the acknowledged position is saved.
    void stop();

    void handle_connected();
    void handle_disconnected(const QString& reason);
    void handle_acknowledged(int message_id);
    // Flushes the queue's data and acknowledged position to the disk, off the event loop (once
    // a second from its timer).
    void index_tick();

    // How much the day's budget ([MQTT] budget_mb_per_day) makes the senders hold back now; a
    // change is said once as a status line, in the trace and the event file.
    thinning thinning_stage();
    qint64 bytes_last_day() { return budget_.spent(now_ms()); }
    const mqtt_settings& settings() const { return settings_; }
    // Bytes a message costs on the link beside its topic and payload: the PUBLISH header with its
    // packet identifier and the broker's PUBACK.
    static constexpr int message_overhead_bytes = 2 + 2 + 2 + 4;

    bool broker_connected() const { return connected_; }
    qint64 queued() const { return queue_.pending(); }
    qint64 dropped() const { return queue_.dropped(); }
    // Messages sent a second time because the link went before their acknowledgement.
    qint64 sent_again() const { return sent_again_; }
    const QString& root() const { return root_; }

    // The send window: messages handed to the link before their acknowledgement.
    static constexpr int window = 500;
    // New messages are handed to the link together after this, so the network thread and the
    // acknowledgements wake the station once per batch, not once per message.
    static constexpr int batch_delay_ms = 50;

private:
    void pump();
    void report(const QString& text);
    void tell_queue_failure(qint64 dropped_before);
    // The status text, the event file and "online".
    void tell(const QString& text);
    void publish_online();
    QString broker_name() const;
    QByteArray online_topic() const;
    qint64 now_ms() const;

    struct in_flight {
        int message_id;
        queue_position end;
        bool acknowledged;
    };

    mqtt_settings settings_;
    QString root_;
    status_sink status_;
    status_sink events_;
    disk_queue queue_;
    link_factory make_link_;
    std::unique_ptr<mqtt_link> connection_;
    std::deque<in_flight> in_flight_;
    // After a reconnection the link sends the unacknowledged messages again on its own; new ones
    // wait until those are acknowledged, or they could reach the broker first.
    bool resend_pending_ = false;
    QTimer index_timer_;
    QTimer batch_timer_;
    bool opened_ = false;
    bool connected_ = false;
    bool ever_connected_ = false;
    bool lost_reported_ = false;
    qint64 dropped_at_outage_start_ = 0;
    bool drop_reported_ = false;
    // Messages the queue could not take: said once when it starts, with the count when it ends.
    bool write_failure_told_ = false;
    qint64 dropped_at_write_failure_ = 0;
    bool stopping_ = false;
    bool space_reported_ = false;
    const clock* clock_ = nullptr;
    qint64 sent_again_ = 0;
    publish_budget budget_;
    thinning told_stage_ = thinning::none;
    QElapsedTimer since_start_;
};

} // namespace kestra
