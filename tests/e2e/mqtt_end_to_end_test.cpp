// The headless station publishing to Debian's mosquitto while simulated Evaluators feed it: a
// durable subscriber holds every topic against the logs and the event file the station wrote,
// over an outage of the broker and over a station restart during one.
#include "channel/value_units.h"
#include "simulated_station.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_subscriber.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <csignal>
#include <map>
#include <set>

using namespace kestra::test;

namespace {

// One REC1 line: its time HH:MM:SS and the five values.
struct measurement {
    QString time;
    QStringList values;
};

std::vector<measurement> log_measurements(const QByteArray& log)
{
    std::vector<measurement> out;
    for (const QByteArray& line : log.split('\n')) {
        if (!line.startsWith("<REC1> "))
            continue;
        QStringList parts = QString::fromLatin1(line.trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "<REC1>", time, five values, "</REC1>"
        if (parts.size() == 8)
            out.push_back({parts[1], parts.mid(2, 5)});
    }
    return out;
}

measurement parsed_measurement(const QByteArray& payload)
{
    const QJsonObject o = QJsonDocument::fromJson(payload).object();
    const QJsonObject v = o.value(QStringLiteral("values")).toObject();
    QStringList values;
    // Each value back in the whole number the log records (the thermo voltage in hundredths of a mV).
    for (const kestra::value_unit& u : kestra::measurement_units) {
        const double physical = v.value(kestra::unit_text(u.name)).toObject().value(QStringLiteral("value")).toDouble();
        values << QString::number(std::llround(physical * std::pow(10, u.decimals)));
    }
    return {o.value(QStringLiteral("time")).toString().mid(11, 8), values};
}

// The log line and the message were stamped by two readings of the clock microseconds apart.
bool same_measurement(const measurement& logged, const measurement& sent)
{
    const QTime a = QTime::fromString(logged.time, QStringLiteral("HH:mm:ss"));
    const QTime b = QTime::fromString(sent.time, QStringLiteral("HH:mm:ss"));
    const int late = a.secsTo(b);
    return logged.values == sent.values && (late == 0 || late == 1 || late == -86399);
}

// System n's measurement messages walked against its log in arrival order: each must be the
// next logged one, or a copy of one that arrived before (a QoS 1 duplicate, counted). Two
// frames read in one chunk can share their millisecond and their values, and a copy looks like
// the next logged line when that line holds the same values in the same second: neither the
// bytes nor the values name a message. So every reading is followed, as the places in the log
// that the arrivals so far can have reached.
struct log_walk {
    size_t matched = 0; // log lines met in order (the furthest reading)
    size_t duplicates = 0;
    std::vector<measurement> arrived;
    bool out_of_order = false;
};

log_walk walk_against_log(const std::vector<received_message>& all, int n, const std::vector<measurement>& log)
{
    log_walk w;
    std::set<QByteArray> seen;
    std::set<size_t> places{0};
    const QByteArray topic = "kestra/e2e/sys" + QByteArray::number(n) + "/measurement";
    for (const received_message& m : all) {
        if (m.topic != topic)
            continue;
        const measurement got = parsed_measurement(m.payload);
        w.arrived.push_back(got);
        const bool copy = !seen.insert(m.payload).second;
        std::set<size_t> next;
        for (const size_t at : places) {
            if (at < log.size() && same_measurement(log[at], got))
                next.insert(at + 1);
            if (copy)
                next.insert(at);
        }
        if (next.empty()) {
            w.out_of_order = true;
            return w;
        }
        places = std::move(next);
        w.matched = *places.rbegin();
        w.duplicates = w.arrived.size() - w.matched;
    }
    return w;
}

// The logged and published measurements around place i, for the message of a mismatch.
std::string around(const std::vector<measurement>& log, const std::vector<measurement>& sent, size_t i)
{
    std::string text;
    for (size_t k = i > 3 ? i - 3 : 0; k < i + 4; ++k) {
        text += "\n  " + std::to_string(k) + " logged ";
        if (k < log.size())
            text += (log[k].time + QLatin1Char(' ') + log[k].values.join(QLatin1Char(' '))).toStdString();
        text += " | published ";
        if (k < sent.size())
            text += (sent[k].time + QLatin1Char(' ') + sent[k].values.join(QLatin1Char(' '))).toStdString();
    }
    return text;
}

struct mqtt_end_to_end : simulated_station {
    mosquitto_broker broker;
    std::unique_ptr<mqtt_subscriber> subscriber;

    void SetUp() override
    {
        ASSERT_TRUE(broker.start()) << broker.log().toStdString();
        subscriber = std::make_unique<mqtt_subscriber>(
            mqtt_subscriber::options{broker.port(), QString::fromLatin1(mosquitto_broker::user),
                                     QString::fromLatin1(mosquitto_broker::password), {}, QStringLiteral("kestra-e2e")},
            QStringLiteral("kestra/e2e/#"));
        ASSERT_TRUE(wait_until([&] { return subscriber->subscribed(); }));
        extra_settings = "[MQTT]\nenabled=1\nhost=127.0.0.1\nport=" + QByteArray::number(broker.port()) + "\nusername="
            + mosquitto_broker::user + "\npassword=" + mosquitto_broker::password + "\ntopic_prefix=kestra\nstation=e2e\n"
            // Every frame, as before the link was paced: each logged measurement has its message;
            // curves each second, so the last one sent is one the log holds.
            + "measurement_interval_ms=0\ncurve_interval_s=1\n";
    }
    void TearDown() override
    {
        simulated_station::TearDown();
        subscriber.reset();
    }

    size_t logged(int n) const { return log_measurements(log_of(n)).size(); }
    size_t sent(int n) const { return walk_against_log(subscriber->messages(), n, log_measurements(log_of(n))).matched; }
    // Until the log of every system has grown by `more` measurements.
    bool wait_for_more_logged(size_t more)
    {
        std::map<int, size_t> from;
        for (int n = 1; n <= system_count; ++n)
            from[n] = logged(n);
        return wait_until([&] {
            for (int n = 1; n <= system_count; ++n)
                if (logged(n) < from[n] + more)
                    return false;
            return true;
        });
    }
    // Until the subscriber holds as many measurements of every system as its log held now.
    std::map<int, size_t> wait_for_catching_up()
    {
        std::map<int, size_t> target;
        for (int n = 1; n <= system_count; ++n)
            target[n] = logged(n);
        EXPECT_TRUE(wait_until([&] {
            for (int n = 1; n <= system_count; ++n)
                if (sent(n) < target[n])
                    return false;
            return true;
        }, 60000)) << state();
        return target;
    }
    // Every measurement that arrived is the logged one at its place or a copy of an earlier one;
    // at least `covered` of them arrived.
    void expect_log_order(const std::map<int, size_t>& covered)
    {
        const auto all = subscriber->messages();
        for (int n = 1; n <= system_count; ++n) {
            SCOPED_TRACE("system " + std::to_string(n));
            const std::vector<measurement> log = log_measurements(log_of(n));
            const log_walk w = walk_against_log(all, n, log);
            ::testing::Test::RecordProperty("duplicates_system_" + std::to_string(n), static_cast<int>(w.duplicates));
            ASSERT_FALSE(w.out_of_order) << "at " << w.matched << ":" << around(log, w.arrived, w.arrived.size() - 1);
            EXPECT_GE(w.matched, covered.at(n));
        }
    }
    QString station_output() const { return QString::fromUtf8(standard_output()); }
    // The station logging with its subscriber up to date, then the broker stopped and its loss
    // reported.
    void run_until_broker_lost()
    {
        start();
        ASSERT_TRUE(wait_for_every_system_logging()) << state();
        ASSERT_TRUE(wait_for_more_logged(10)) << state();
        wait_for_catching_up();

        broker.stop();
        ASSERT_TRUE(wait_until([&] { return station_output().contains(QStringLiteral(" lost (")); })) << state();
    }
};

} // namespace

TEST_F(mqtt_end_to_end, every_measurement_arrives_in_log_order_over_a_broker_outage)
{
    ASSERT_NO_FATAL_FAILURE(run_until_broker_lost());
    ASSERT_TRUE(wait_for_more_logged(20)) << state();
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(wait_until([&] { return station_output().contains(QStringLiteral("found again")); })) << state();
    ASSERT_TRUE(wait_for_more_logged(5)) << state();
    const auto covered = wait_for_catching_up();
    signal_station(SIGTERM);
    expect_log_order(covered);

    // Lost and found are status lines, with what waited.
    EXPECT_TRUE(station_output().contains(QRegularExpression(QStringLiteral("lost \\(.*\\), \\d+ messages queued")))) << state();
    EXPECT_TRUE(station_output().contains(QRegularExpression(QStringLiteral("found again, \\d+ messages queued")))) << state();

    // The retained status and parameters of each system, a curve pair whose thermo curve the
    // log holds as a REC2 line, and the start events as the event file has them.
    const auto all = subscriber->messages();
    const QByteArray ev = events();
    for (int n = 1; n <= system_count; ++n) {
        SCOPED_TRACE("system " + std::to_string(n));
        const QByteArray root = "kestra/e2e/sys" + QByteArray::number(n) + '/';
        std::map<QByteArray, QJsonObject> last;
        for (const received_message& m : all)
            last[m.topic] = QJsonDocument::fromJson(m.payload).object();
        ASSERT_TRUE(last.count(root + "status")) << state();
        EXPECT_EQ(last[root + "status"].value(QStringLiteral("system")).toInt(), n);
        EXPECT_TRUE(last[root + "status"].value(QStringLiteral("connected")).toBool());
        ASSERT_TRUE(last.count(root + "parameters"));
        EXPECT_GT(last[root + "parameters"].value(QStringLiteral("parameters")).toObject().value(QStringLiteral("NUMZYL")).toInt(), 0);
        ASSERT_TRUE(last.count(root + "curves"));
        const QJsonArray thermo = last[root + "curves"].value(QStringLiteral("thermo_curve")).toArray();
        ASSERT_EQ(thermo.size(), 256);
        QStringList points;
        for (const QJsonValue& v : thermo)
            points << QString::number(v.toInteger());
        EXPECT_TRUE(log_of(n).contains(' ' + points.join(' ').toLatin1() + "  </REC2>")) << state();
        const QByteArray started = ";SRE " + QByteArray::number(n) + " Measure started ";
        bool published_start = false;
        for (const received_message& m : all) {
            if (m.topic != "kestra/e2e/events")
                continue;
            const QByteArray line = QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("event")).toString().toUtf8();
            if (line.contains(started))
                published_start = ev.contains(line + "\r\n");
        }
        EXPECT_TRUE(published_start) << state();
    }
}

TEST_F(mqtt_end_to_end, a_station_restart_during_an_outage_loses_no_measurement)
{
    ASSERT_NO_FATAL_FAILURE(run_until_broker_lost());
    ASSERT_TRUE(wait_for_more_logged(10)) << state();
    signal_station(SIGTERM);
    start_station();
    ASSERT_TRUE(wait_for_more_logged(10)) << state();
    ASSERT_TRUE(broker.start());
    // The second run finds the broker for the first time.
    ASSERT_TRUE(wait_until([&] { return station_output().count(QStringLiteral(" found, ")) == 2; })) << state();
    ASSERT_TRUE(wait_for_more_logged(5)) << state();
    const auto covered = wait_for_catching_up();
    signal_station(SIGTERM);
    expect_log_order(covered);
}
