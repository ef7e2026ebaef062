// The feed between the Evaluator link and the station's log, curve evaluation and panels: every
// call passes on unchanged, and what it publishes lands in the publisher's disk queue, read back
// here in order.
#include "station/mqtt_feed.h"
#include "channel/station_globals.h"
#include "mqtt/mqtt_payloads.h"
#include "mqtt/mqtt_publisher.h"
#include "platform/clock.h"
#include "support/recording_link_sinks.h"
#include "support/temp_workdir.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

class recording_reports final : public link_reports {
public:
    void status_line(const QString& t) override { calls << QStringLiteral("status_line ") + t; }
    void trim_status_text() override { calls << QStringLiteral("trim"); }
    void status_bar(const QString& t) override { calls << QStringLiteral("status_bar ") + t; }
    void speed_limits(int c, int32_t r, int32_t o) override { calls << QStringLiteral("speed_limits %1 %2 %3").arg(c).arg(r).arg(o); }
    void status_shown(int c, const status_display& s) override { calls << QStringLiteral("status_shown %1 %2").arg(c).arg(s.alarm_lamp); }
    void connection_lost(int c) override { calls << QStringLiteral("connection_lost %1").arg(c); }
    void parameters_decoded(int c) override { calls << QStringLiteral("parameters_decoded %1").arg(c); }
    QStringList calls;
};

struct feed_fixture : ::testing::Test {
    temp_workdir dir;
    recording_channel_log log;
    recording_curve_evaluation curves;
    recording_reports reports;
    sensor_channel_table channels;
    station_globals globals;
    manual_clock clk;
    mqtt_feed feed{log, curves, reports, channels, globals, clk};
    std::unique_ptr<mqtt_publisher> publisher;

    QString queue_dir() const { return dir.file(QStringLiteral("mqtt-queue")); }
    // Every measurement that changed goes out, so each test sees what the feed makes of a call.
    static mqtt_settings unpaced()
    {
        mqtt_settings s;
        s.station = QStringLiteral("st");
        s.measurement_interval_ms = 0;
        return s;
    }
    void SetUp() override { use(unpaced()); }
    void use(const mqtt_settings& s)
    {
        feed.set_publisher(nullptr);
        publisher = std::make_unique<mqtt_publisher>(s, queue_dir());
        publisher->set_clock(&clk);
        ASSERT_TRUE(publisher->start(false));
        feed.set_publisher(publisher.get());
    }
    // The messages published so far, in order (the publisher is ended to read its queue).
    std::vector<queued_message> messages()
    {
        feed.set_publisher(nullptr);
        publisher.reset();
        disk_queue q(queue_dir(), qint64(512) * 1024 * 1024);
        q.open();
        std::vector<queued_message> all;
        while (auto m = q.next())
            all.push_back(m->first);
        return all;
    }
    // Their topics.
    QStringList published()
    {
        QStringList topics;
        for (const queued_message& m : messages())
            topics << QString::fromUtf8(m.topic) + (m.retain ? QStringLiteral(" retained") : QString());
        return topics;
    }
};

} // namespace

TEST_F(feed_fixture, every_call_passes_on_unchanged)
{
    feed.createlog(1);
    feed.write_log_record(1, 3);
    feed.write_log_comment(1, QStringLiteral("c"));
    feed.write_log_marker(1, QStringLiteral("m"));
    feed.close_log(1);
    feed.disp_thermosignal(2);
    feed.disp_angular(2);
    feed.status_line(QStringLiteral("s"));
    feed.trim_status_text();
    feed.status_bar(QStringLiteral("b"));
    feed.speed_limits(3, 720, 828);
    feed.status_shown(3, {true});
    feed.connection_lost(3);
    feed.parameters_decoded(3);
    EXPECT_EQ(log.calls, QStringList({"createlog 1", "record 1 3", "comment 1 c", "marker 1 m", "close_log 1"}));
    EXPECT_EQ(curves.calls, QStringList({"disp_thermosignal 2", "disp_angular 2"}));
    EXPECT_EQ(reports.calls, QStringList({"status_line s", "trim", "status_bar b", "speed_limits 3 720 828", "status_shown 3 1",
                                          "connection_lost 3", "parameters_decoded 3"}));
}

TEST_F(feed_fixture, measurements_go_out_as_the_log_records_them)
{
    feed.write_log_record(0, 1); // the log is not open yet: the log writes nothing, nor does the feed
    channels.at(0).log_state = log_open;
    feed.write_log_record(0, 1);
    feed.write_log_record(0, 3); // curve records go out as pairs, below
    feed.write_log_record(0, 4);
    channels.at(4).log_state = log_open;
    feed.write_log_record(4, 1);
    EXPECT_EQ(published(), QStringList({"kestra/st/sys1/measurement", "kestra/st/sys5/measurement"}));
}

TEST_F(feed_fixture, a_measurement_carries_the_instant_of_its_log_line_also_across_a_clock_step)
{
    channels.at(0).log_state = log_open;
    feed.write_log_record(0, 1); // no line dated yet: the station's time
    const QDateTime logged(QDate(2026, 10, 25), QTime(2, 30, 0), Qt::OffsetFromUTC, 3600);
    log.last_line = logged;
    clk.set(logged.addSecs(3600)); // the clock stepped after the line was stamped
    feed.write_log_record(0, 1);
    const std::vector<queued_message> all = messages();
    ASSERT_EQ(all.size(), 2u);
    const auto time_of = [](const queued_message& m) {
        return QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("time")).toString();
    };
    EXPECT_EQ(time_of(all[0]), iso_time_with_offset(QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))));
    EXPECT_EQ(time_of(all[1]), iso_time_with_offset(logged));
}

TEST_F(feed_fixture, curves_go_out_once_both_of_a_pair_are_complete)
{
    feed.disp_thermosignal(1);
    feed.disp_thermosignal(1); // a second thermo curve before the angular one still makes one pair
    feed.disp_angular(0);      // another system's curves are its own
    feed.disp_angular(1);
    clk.advance_ms(60000);     // curves go at most once a minute by default
    feed.disp_angular(1);
    feed.disp_thermosignal(1);
    EXPECT_EQ(published(), QStringList({"kestra/st/sys2/curves", "kestra/st/sys2/curves"}));
}

TEST_F(feed_fixture, status_goes_out_retained_when_it_changes_and_parameters_each_time)
{
    status_display shown;
    feed.status_shown(2, shown);
    feed.status_shown(2, shown); // the status frame of the next second, nothing changed
    clk.advance_ms(1000);
    feed.status_shown(2, shown); // only the time differs
    shown.alarm_lamp = true;
    feed.status_shown(2, shown);
    channels.at(2).connected = false;
    feed.connection_lost(2);
    feed.parameters_decoded(2);
    feed.parameters_decoded(2);
    EXPECT_EQ(published(), QStringList({"kestra/st/sys3/status retained", "kestra/st/sys3/status retained",
                                        "kestra/st/sys3/status retained", "kestra/st/sys3/parameters retained",
                                        "kestra/st/sys3/parameters retained"}));
}

TEST_F(feed_fixture, without_a_publisher_it_only_passes_calls_on)
{
    feed.set_publisher(nullptr);
    channels.at(0).log_state = log_open;
    feed.write_log_record(0, 1);
    feed.disp_thermosignal(0);
    feed.disp_angular(0);
    feed.status_shown(0, {});
    feed.parameters_decoded(0);
    EXPECT_TRUE(published().isEmpty());
    EXPECT_EQ(log.calls.size(), 1);
}

TEST_F(feed_fixture, a_stopped_channel_says_so_in_its_retained_status_until_it_is_heard_again)
{
    channels.at(1).connected = true;
    feed.status_shown(1, status_display{});
    feed.close_log(1);
    feed.close_log(1); // stopping all channels again changes nothing
    feed.createlog(1);
    feed.status_shown(1, status_display{});
    std::vector<std::pair<bool, bool>> connected_stopped;
    for (const queued_message& m : messages()) {
        const QJsonObject o = QJsonDocument::fromJson(m.payload).object();
        connected_stopped.emplace_back(o.value(QStringLiteral("connected")).toBool(), o.value(QStringLiteral("stopped")).toBool());
    }
    EXPECT_EQ(connected_stopped, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}}));
}

TEST_F(feed_fixture, what_waits_for_the_broker_says_when_it_was_queued)
{
    publisher->set_clock(&clk);
    channels.at(0).log_state = log_open;
    feed.write_log_record(0, 1);
    const std::vector<queued_message> all = messages();
    ASSERT_EQ(all.size(), 1u);
    const QJsonObject o = QJsonDocument::fromJson(all[0].payload).object();
    EXPECT_EQ(o.value(QStringLiteral("queued")).toString(), iso_time_with_offset(clk.now()));
    EXPECT_EQ(o.value(QStringLiteral("time")).toString(), iso_time_with_offset(clk.now()));
}

namespace {

// Drives one system for `seconds` as a saturated line does: ten measurement frames a second
// whose values move a little each time, and a curve pair every 625 ms. Returns the topics'
// last levels in the order they were published since the last call.
struct saturated_line {
    feed_fixture& f;
    int frame = 0;
    void run(int seconds)
    {
        sensor_channel& ch = f.channels.at(0);
        ch.log_state = log_open;
        for (int tick = 0; tick < seconds * 40; ++tick) {
            f.clk.advance_ms(25);
            if (tick % 4 == 0) {
                ++frame;
                ch.tsignal = 40 + frame % 3;
                ch.speed = 740 + frame % 5;
                f.feed.write_log_record(0, 1);
            }
            if (tick % 25 == 0) {
                f.feed.disp_thermosignal(0);
                f.feed.disp_angular(0);
            }
        }
    }
};

std::map<QString, int> count_by_leaf(const std::vector<queued_message>& all)
{
    std::map<QString, int> counts;
    for (const queued_message& m : all)
        ++counts[QString::fromUtf8(m.topic).section(QLatin1Char('/'), -1)];
    return counts;
}

} // namespace

TEST_F(feed_fixture, at_the_defaults_a_saturated_line_sends_a_measurement_a_second_and_curves_a_minute)
{
    mqtt_settings s;
    s.station = QStringLiteral("st");
    use(s);
    saturated_line{*this}.run(120);
    const std::map<QString, int> counts = count_by_leaf(messages());
    EXPECT_NEAR(counts.at(QStringLiteral("measurement")), 120, 1) << "the latest frame once a second, not all 1200";
    EXPECT_EQ(counts.at(QStringLiteral("curves")), 2) << "at the start and a minute later, not 192 pairs";
    EXPECT_EQ(log.calls.size(), 1200) << "the log records every frame";
}

TEST_F(feed_fixture, curve_interval_zero_sends_no_curves_and_a_deadband_holds_back_small_moves)
{
    mqtt_settings s = unpaced();
    s.curve_interval_s = 0;
    s.deadband[1] = 10; // rpm
    s.deadband[0] = 5;  // % alarm
    use(s);
    saturated_line{*this}.run(90); // tsignal and speed move by less than their deadbands
    sensor_channel& ch = channels.at(0);
    ch.speed = 800; // beyond the deadband: goes with the next frame
    feed.write_log_record(0, 1);
    const std::vector<queued_message> all = messages();
    const std::map<QString, int> counts = count_by_leaf(all);
    EXPECT_FALSE(counts.contains(QStringLiteral("curves")));
    EXPECT_EQ(counts.at(QStringLiteral("measurement")), 3) << "the first, one after a minute standing, and the move";
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(all.back().payload)["values"]["Speed"]["value"].toDouble(), 800);
}

TEST_F(feed_fixture, a_small_budget_holds_back_curves_first_then_measurements_and_never_alarms)
{
    mqtt_settings s = unpaced();
    s.measurement_interval_ms = 1000;
    s.curve_interval_s = 10;
    s.budget_bytes_per_day = 60 * 1024;
    feed.set_publisher(nullptr);
    publisher.reset();
    QStringList told;
    publisher = std::make_unique<mqtt_publisher>(s, queue_dir(), [&told](const QString& t) { told << t; });
    publisher->set_clock(&clk);
    ASSERT_TRUE(publisher->start(false));
    feed.set_publisher(publisher.get());

    saturated_line line{*this};
    line.run(600);
    const thinning reached = publisher->thinning_stage();
    EXPECT_EQ(reached, thinning::sparse_measurements);
    // An alarm while measurements are thinned goes at once.
    status_display alarm;
    alarm.alarm_lamp = true;
    feed.status_shown(0, alarm);
    const std::vector<queued_message> all = messages();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.back().topic.endsWith("sys1/status"));

    // Curves stop before measurements thin out: after the last curve message, measurements still
    // come once a second for a while, then once a minute.
    qsizetype last_curve = -1;
    for (qsizetype i = 0; i < qsizetype(all.size()); ++i)
        if (all[size_t(i)].topic.endsWith("/curves"))
            last_curve = i;
    ASSERT_GE(last_curve, 0);
    std::vector<qint64> measurement_times;
    for (qsizetype i = last_curve + 1; i < qsizetype(all.size()); ++i)
        if (all[size_t(i)].topic.endsWith("/measurement"))
            measurement_times.push_back(QDateTime::fromString(QJsonDocument::fromJson(all[size_t(i)].payload)["time"].toString(),
                                                              Qt::ISODateWithMs).toMSecsSinceEpoch());
    ASSERT_GE(measurement_times.size(), 3u);
    EXPECT_LE(measurement_times[1] - measurement_times[0], 1100) << "measurements go on after the curves stopped";
    EXPECT_GE(measurement_times.back() - measurement_times[measurement_times.size() - 2], 60000) << "and then once a minute";
    // Each step said once.
    EXPECT_EQ(told.filter(QStringLiteral("curves are held back (they stay in the logs)")).size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(told.filter(QStringLiteral("measurements thinned to one a minute")).size(), 1);
}
