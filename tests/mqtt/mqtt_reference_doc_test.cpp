// The MQTT part of docs/integration.md is what integrators subscribe by: its topic table must
// be the publisher's own, its [MQTT] key table the reader's keys with the defaults the station
// uses, and each example payload exactly what the payload builders make of a small record.
#include "logging/event_file.h"
#include "mqtt/mqtt_payloads.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/mqtt_topics.h"
#include "platform/clock.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <functional>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::crlf_lines;
using kestra::test::recording_prompts;
using kestra::test::temp_workdir;

namespace {

// Reads the document from the source tree. An unreadable file gives an empty string, which every
// test rejects first.
QString integration_doc()
{
    QFile file(QStringLiteral(KESTRA_SOURCE_DIR "/docs/integration.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Converts a string_view as Latin-1 with its own length, so the view does not need a terminating
// NUL.
QString text_of(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The table rows after the marker line, up to the first blank line after a row: first cell
// (without its backticks) -> the remaining cells.
std::map<QString, QStringList> table_after(const QString& doc, const QString& marker)
{
    std::map<QString, QStringList> rows;
    const qsizetype at = doc.indexOf(marker);
    if (at < 0)
        return rows;
    // Only rows whose first cell is wrapped in backticks match, so header and separator rows are
    // skipped. For example, "| `port` | 1 | no |" gives key port and cells ["1", "no"].
    static const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\|(.*)\\|$"));
    for (const QString& line : doc.mid(at).split(QLatin1Char('\n')).mid(1)) {
        // Blank lines before the first row are skipped; the first blank line after a row ends the
        // table.
        if (line.isEmpty() && !rows.empty())
            break;
        if (const QRegularExpressionMatch m = row.match(line); m.hasMatch()) {
            QStringList cells = m.captured(2).split(QLatin1Char('|'));
            for (QString& cell : cells)
                cell = cell.trimmed();
            rows[m.captured(1)] = cells;
        }
    }
    return rows;
}

// "<!-- mqtt example: NAME -->" followed by a fenced block: NAME -> the block's one line.
std::map<QString, QByteArray> documented_examples(const QString& doc)
{
    std::map<QString, QByteArray> examples;
    // "." does not match a newline, so only a fenced block holding exactly one line matches. A
    // longer block is not found, and its example is then reported as missing.
    static const QRegularExpression example(QStringLiteral("<!-- mqtt example: ([^>]+) -->\\n```\\w*\\n(.*)\\n```"));
    for (auto it = example.globalMatch(doc); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        examples[m.captured(1)] = m.captured(2).toUtf8();
    }
    return examples;
}

// One system of a small station, every field the payloads carry given a value of its own.
constexpr int example_system = 2;
// A +02:00 time with 250 ms, so the examples show both the offset and the milliseconds.
const QDateTime example_time(QDate(2026, 6, 25), QTime(14, 3, 27, 250), QTimeZone(2 * 3600));

// Every field has its own value. For example, a deviation is the cylinder value minus 37.25, so 36
// gives -1.25, and firing angles go 0, 120 up to 600.
sensor_channel example_record()
{
    sensor_channel ch;
    ch.location = QStringLiteral("Engine 2");
    ch.connected = true;
    ch.tsignal = 37;
    ch.speed = 512;
    ch.tvoltage = 1210;
    ch.teff_dc = 22;
    ch.teff_ac = 9;
    for (int i = 0; i < curve_points; ++i) {
        ch.thermo_curve[static_cast<size_t>(i)] = i % 16;
        ch.angular_curve[static_cast<size_t>(i)] = (i % 8) - 4;
    }
    ch.NUMZYL = 6;
    const int32_t speeds[] = {511, 513, 512, 510, 514, 512};
    const int32_t thermo[] = {36, 38, 37, 35, 41, 37};
    const int32_t firing_order[] = {1, 5, 3, 6, 2, 4};
    for (size_t c = 0; c < 6; ++c) {
        ch.cyl_speed[c] = speeds[c];
        ch.cyl_speed_dev[c] = speeds[c] - 512;
        ch.cyl_thermo[c] = thermo[c];
        ch.cyl_thermo_dev[c] = thermo[c] - 37.25;
        ch.FIRINGORDER[c] = firing_order[c];
        ch.FIRINGANGLE[c] = static_cast<int32_t>(c) * 120;
    }
    ch.status_word1 = 32800;
    ch.status_fw = QStringLiteral("V2.09");
    ch.evaluator_mode = 1;
    ch.ALARMLEVEL = 3;
    ch.PREALARMLEVEL = 2;
    ch.RATEDSPEED = 750;
    ch.OVERSPEED = 850;
    ch.FWVERS = QStringLiteral("V2.09");
    ch.EVASNR = QStringLiteral("EV-10442");
    return ch;
}

// What the station publishes for the example record, by the example's name.
std::map<QString, QByteArray> generated_examples()
{
    const sensor_channel ch = example_record();
    const QString sys = topic_suffix(mqtt_topics::measurement, example_system).section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
    const published_lamps lamps{false, false, true, false, 0};

    // The event line is made by event_file with a clock fixed at example_time, and the observer
    // keeps the line exactly as written, so the example uses the station's real stamping.
    manual_clock clk(example_time);
    recording_prompts prompts;
    event_file events(clk, prompts);
    QByteArray event_line;
    events.set_observer([&event_line](const QString& line) { event_line = line.toUtf8(); });
    events.write_event(events.stamp(QStringLiteral("Kestra Logger software started !")));

    // Keys are topic suffixes. The online topic appears three times, once per state, with the
    // state added after a comma.
    return {
        {topic_suffix(mqtt_topics::measurement, example_system), measurement_payload(ch, example_system, example_time)},
        {topic_suffix(mqtt_topics::curves, example_system), curves_payload(ch, example_system, example_time)},
        {topic_suffix(mqtt_topics::status, example_system), with_time(status_body(ch, example_system, lamps, false), example_time)},
        {topic_suffix(mqtt_topics::parameters, example_system), parameters_payload(ch, example_system, example_time)},
        {topic_suffix(mqtt_topics::events), event_payload(QString::fromUtf8(event_line), example_time)},
        {topic_suffix(mqtt_topics::online), online_body(0, 0, false)},
        {topic_suffix(mqtt_topics::online) + QStringLiteral(", clean end"), QByteArray(offline_payload)},
        {topic_suffix(mqtt_topics::online) + QStringLiteral(", last will"), QByteArray(will_payload)},
        {topic_suffix(mqtt_topics::engineer_call), engineer_call_payload(true, 180, example_time)},
    };
}

mqtt_settings read_settings(const char* ini, const QString& host_name)
{
    temp_workdir dir;
    dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(ini));
    // The ini text is written with CRLF line endings and then read with the given host name.
    return read_mqtt_settings(dir.file(QStringLiteral("Kestra-Logger.ini")), host_name);
}

} // namespace

TEST(mqtt_reference_doc, the_topic_table_is_the_publishers_own)
{
    const QString doc = integration_doc();
    ASSERT_FALSE(doc.isEmpty());
    const auto rows = table_after(doc, QStringLiteral("<!-- mqtt topics"));
    std::map<QString, QStringList> expected;
    for (const mqtt_topic& t : mqtt_topics::all) {
        // A per-system topic is documented as sys<n>/ followed by its leaf.
        const QString name = t.per_system ? QStringLiteral("sys<n>/") + text_of(t.leaf) : text_of(t.leaf);
        // Every topic has the same QoS, mqtt_qos, and the retained cell is yes or no.
        expected[name] = {QString::number(mqtt_qos), t.retained ? QStringLiteral("yes") : QStringLiteral("no")};
    }
    std::map<QString, QStringList> documented; // the QoS and retained cells only
    for (const auto& [name, cells] : rows)
        documented[name] = cells.mid(0, 2);
    EXPECT_EQ(documented, expected);
}

TEST(mqtt_reference_doc, every_example_payload_is_what_the_station_sends_for_its_record)
{
    const QString doc = integration_doc();
    ASSERT_FALSE(doc.isEmpty());
    const std::map<QString, QByteArray> documented = documented_examples(doc);
    const std::map<QString, QByteArray> generated = generated_examples();
    for (const auto& [name, payload] : generated) {
        const auto found = documented.find(name);
        if (found == documented.end())
            ADD_FAILURE() << "no example for " << name.toStdString() << "; the station sends:\n" << payload.toStdString();
        else
            EXPECT_EQ(found->second, payload) << name.toStdString() << ": the station sends this instead";
    }
    // The reverse check: an example whose name the station does not publish fails too.
    for (const auto& [name, payload] : documented)
        EXPECT_TRUE(generated.contains(name)) << "an example for " << name.toStdString() << ", a topic the station does not publish";
    // Every topic of the table has its example.
    for (const mqtt_topic& t : mqtt_topics::all)
        EXPECT_TRUE(generated.contains(topic_suffix(t, example_system))) << t.leaf;
}

TEST(mqtt_reference_doc, the_key_table_names_every_key_with_the_default_the_station_uses)
{
    const QString doc = integration_doc();
    ASSERT_FALSE(doc.isEmpty());
    const QString host = QStringLiteral("the host name");
    // An empty [MQTT] section gives the defaults, and tls=1 alone gives the default port with TLS.
    const mqtt_settings plain = read_settings("[MQTT]\n", host);
    const mqtt_settings with_tls = read_settings("[MQTT]\ntls=1\n", host);
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // An empty default is documented as an em dash, any other as the value in backticks.
    const auto name = [](const QString& s) { return s.isEmpty() ? QStringLiteral("—") : QLatin1Char('`') + s + QLatin1Char('`'); };
    const std::map<QString, QString> defaults{
        {"enabled", flag(plain.enabled)},
        {"host", name(plain.host)},
        {"port", QStringLiteral("%1; %2 with `tls=1`").arg(plain.port).arg(with_tls.port)},
        {"tls", flag(plain.tls)},
        {"cafile", name(plain.cafile)},
        {"certfile", name(plain.certfile)},
        {"keyfile", name(plain.keyfile)},
        {"username", name(plain.username)},
        {"password", name(plain.password)},
        {"topic_prefix", name(plain.topic_prefix)},
        {"station", plain.station},
        {"queue_mb", QString::number(plain.queue_bytes / (1024 * 1024))},
        {"measurement_interval_ms", QString::number(plain.measurement_interval_ms)},
        {"curve_interval_s", QString::number(plain.curve_interval_s)},
        {"budget_mb_per_day", QString::number(plain.budget_bytes_per_day)},
        {"deadband_tsignal", QString::number(plain.deadband[0])},
        {"deadband_speed", QString::number(plain.deadband[1])},
        {"deadband_tvoltage", QString::number(plain.deadband[2])},
        {"deadband_teff_dc", QString::number(plain.deadband[3])},
        {"deadband_teff_ac", QString::number(plain.deadband[4])},
    };

    std::map<QString, QString> expected;
    for (const std::string_view key : mqtt_keys) {
        const QString k = text_of(key);
        // Every key the reader lists must have a documented default in this map, or the test
        // stops.
        ASSERT_TRUE(defaults.contains(k)) << key << ": a key this test does not know the default of";
        expected[k] = defaults.at(k);
        // A listed key the reader passed over would be documented and do nothing.
        const QByteArray ini = "[MQTT]\n" + k.toLatin1() + "=1\n";
        EXPECT_FALSE(read_settings(ini.constData(), host) == plain) << key << " is listed but not read";
    }
    std::map<QString, QString> documented;
    for (const auto& [key, cells] : table_after(doc, QStringLiteral("<!-- mqtt keys")))
        documented[key] = cells.value(0);
    EXPECT_EQ(documented, expected);
}
