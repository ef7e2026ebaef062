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
    void SetUp() override
    {
        mqtt_settings s;
        s.station = QStringLiteral("st");
        publisher = std::make_unique<mqtt_publisher>(s, queue_dir());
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
