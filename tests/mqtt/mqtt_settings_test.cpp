/*
 * Tests that read_mqtt_settings takes the [MQTT] section of an INI file into an mqtt_settings
 * value, with defaults where the section or a number is missing or unusable, and that topic_level
 * and topic_root make topic levels with no extra level or wildcard. Each test passes INI text
 * through read, which writes it with CRLF line ends into a temporary directory and gives
 * "bridge-pc" as the station to fall back on.
 */
#include "mqtt/mqtt_settings.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::crlf_lines;
using kestra::test::temp_workdir;

namespace {

mqtt_settings read(const char* ini)
{
    temp_workdir dir;
    dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(ini));
    return read_mqtt_settings(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("bridge-pc"));
}

} // namespace

TEST(mqtt_settings, a_file_without_the_section_leaves_publishing_off_with_the_defaults)
{
    // The keys sit in another section, so enabled=1 here must leave publishing off.
    const mqtt_settings s = read("[Kestra-Logger]\nmax_sensors=2\nenabled=1\n");
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.port, 1883);
    EXPECT_EQ(s.topic_prefix, QStringLiteral("kestra"));
    EXPECT_EQ(s.station, QStringLiteral("bridge-pc"));
    EXPECT_EQ(s.queue_bytes, qint64(512) * 1024 * 1024);
    EXPECT_EQ(topic_root(s), QStringLiteral("kestra/bridge-pc/"));
}

TEST(mqtt_settings, every_key_is_read_and_tls_moves_the_default_port)
{
    const mqtt_settings s = read("[MQTT]\nenabled=1\nhost=broker.site\ntls=1\ncafile=/etc/kestra/ca.crt\ncertfile=/c.crt\n"
                                 "keyfile=/c.key\nusername=st\npassword=\" p w \"\ntopic_prefix=fleet/site\nstation=Ship 7\nqueue_mb=3\n");
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.host, QStringLiteral("broker.site"));
    EXPECT_TRUE(s.tls);
    // No port key with tls=1 gives 8883; the last check shows an explicit port winning over that.
    EXPECT_EQ(s.port, 8883);
    EXPECT_EQ(s.cafile, QStringLiteral("/etc/kestra/ca.crt"));
    EXPECT_EQ(s.certfile, QStringLiteral("/c.crt"));
    EXPECT_EQ(s.keyfile, QStringLiteral("/c.key"));
    EXPECT_EQ(s.username, QStringLiteral("st"));
    // The quotes are taken off while the spaces inside and at the edges stay.
    EXPECT_EQ(s.password, QStringLiteral(" p w "));
    // queue_mb is in mebibytes: 3 gives 3 * 1024 * 1024 = 3145728 bytes.
    EXPECT_EQ(s.queue_bytes, qint64(3) * 1024 * 1024);
    EXPECT_EQ(topic_root(s), QStringLiteral("fleet/site/Ship 7/"));
    EXPECT_EQ(read("[MQTT]\ntls=1\nport=9000\n").port, 9000);
}

TEST(mqtt_settings, unusable_numbers_keep_their_defaults)
{
    // Each row pairs a bad port (0, 70000, text) with a bad queue size (negative, text, 0).
    for (const char* ini : {"[MQTT]\nport=0\nqueue_mb=-5\n", "[MQTT]\nport=70000\nqueue_mb=lots\n", "[MQTT]\nport=x\nqueue_mb=0\n"}) {
        SCOPED_TRACE(ini);
        const mqtt_settings s = read(ini);
        EXPECT_EQ(s.port, 1883);
        EXPECT_EQ(s.queue_bytes, qint64(512) * 1024 * 1024);
    }
}

TEST(mqtt_settings, a_typed_name_never_adds_a_topic_level_or_a_wildcard)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Engine 1", "Engine 1"}, {"Aux/Gen", "Aux_Gen"}, {"#", "_"},       {"a+b", "a_b"},
        {"", "_"},                {"/", "_"},             {"tab\there", "tab_here"},
    };
    for (const auto& [typed, level] : cases)
        EXPECT_EQ(topic_level(QString::fromUtf8(typed)), QString::fromUtf8(level)) << typed;
    mqtt_settings s;
    s.topic_prefix = QStringLiteral("/plant/+/");
    s.station = QStringLiteral("st/#");
    // The prefix keeps its inner slash as a level break but loses its edge slashes, while the
    // station's "/" and "#" both become "_", so it stays one level.
    EXPECT_EQ(topic_root(s), QStringLiteral("plant/_/st__/"));
}
