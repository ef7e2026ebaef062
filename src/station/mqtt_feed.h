#pragma once
#include "channel/curve_evaluation.h"
#include "channel/sensor_channel.h"
#include "link/link_reports.h"
#include "logging/channel_log.h"
#include "mqtt/publish_pacing.h"
#include <QJsonObject>
#include <array>
#include <functional>

namespace kestra {

class clock;
class mqtt_publisher;
struct station_globals;

// Stands between the Evaluator link and the station's log, curve evaluation and panel reports:
// passes every call on unchanged and, with a publisher, publishes what it saw: each measurement
// frame the log records, each pair of complete curves after their block evaluation, every change of the status,
// every parameter set. Measurements and curves go paced by [MQTT] (intervals, deadbands, the
// day's budget); the logs keep them all. Without a publisher it only passes the calls on.
class mqtt_feed final : public channel_log, public curve_evaluation, public link_reports {
public:
    mqtt_feed(channel_log& log, curve_evaluation& curves, link_reports& reports, const sensor_channel_table& channels,
              const station_globals& globals, const clock& clk);

    void set_publisher(mqtt_publisher* publisher);
    // Told after each curve's block evaluation (angular or thermosignal), publisher or not.
    void set_curve_observer(std::function<void(int channel, bool angular)> observer) { curve_observer_ = std::move(observer); }

    // channel_log
    void createlog(int channel) override;
    void write_log_record(int channel, int record_kind) override;
    void write_log_comment(int channel, const QString& text) override { log_.write_log_comment(channel, text); }
    void write_log_marker(int channel, const QString& text) override { log_.write_log_marker(channel, text); }
    QDateTime last_line_time(int channel) const override { return log_.last_line_time(channel); }
    // The channel stops: its retained status says so.
    void close_log(int channel) override;

    // curve_evaluation
    void disp_thermosignal(int channel) override;
    void disp_angular(int channel) override;

    // link_reports
    void status_line(const QString& text) override { reports_.status_line(text); }
    void trim_status_text() override { reports_.trim_status_text(); }
    void status_bar(const QString& text) override { reports_.status_bar(text); }
    void speed_limits(int channel, int32_t rated_speed, int32_t overspeed) override;
    void status_shown(int channel, const status_display& shown) override;
    void connection_lost(int channel) override;
    void parameters_decoded(int channel) override;

private:
    void curve_done(int channel, bool angular);
    void publish_status(int channel);

    QDateTime line_time(int channel) const;

    channel_log& log_;
    curve_evaluation& curves_;
    link_reports& reports_;
    const sensor_channel_table& channels_;
    const station_globals& globals_;
    const clock& clock_;
    mqtt_publisher* publisher_ = nullptr;
    publish_pacing pacing_;
    std::function<void(int, bool)> curve_observer_;
    // Per channel: which curve of the current pair is complete, what the lamps show, and the
    // status last published (without its time).
    std::array<std::array<bool, 2>, channel_count> curve_complete_{};
    std::array<status_display, channel_count> shown_{};
    std::array<QJsonObject, channel_count> last_status_{};
    std::array<bool, channel_count> stopped_{};
};

} // namespace kestra
