/*
 * Checks that read_web_settings turns a [Web] section of an ini file into a web_settings value.
 * Each table row writes a section to a temporary file, reads it back, and compares the reported
 * problems and the view_off flag. A separate test covers the host_names list and a mixed-case
 * spelling of yes.
 */
#include "support/temp_workdir.h"
#include "web/web_settings.h"
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

// One table row holds the body lines appended under a [Web] header, a fragment expected in the
// single reported problem, and whether the refused value must leave the view off.
struct settings_case {
    const char* name;
    const char* lines;    // of [Web]
    const char* problem;  // a part of the one problem named, "" for none
    bool view_off;
};

// Lets gtest print a failing row by its name instead of the raw bytes of the struct.
void PrintTo(const settings_case& c, std::ostream* os) { *os << c.name; }

class web_settings_values : public ::testing::TestWithParam<settings_case> {};

TEST_P(web_settings_values, a_refused_value_is_named_with_its_reason)
{
    const settings_case& c = GetParam();
    temp_workdir dir;
    // Lines are written with CRLF ends after the section header, so the reader has to accept
    // Windows line ends.
    dir.put(QStringLiteral("k.ini"), QByteArray("[Web]\r\n") + c.lines);
    const web_settings s = read_web_settings(dir.file(QStringLiteral("k.ini")));
    // An empty problem string means no problem is expected; any problems reported anyway are
    // joined into the failure message.
    if (*c.problem == 0) {
        EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join(QLatin1Char('\n')).toStdString();
    } else {
        // Exactly one problem is required, and then only a fragment of it is matched, so the
        // message may carry more text around it.
        ASSERT_EQ(s.problems.size(), 1);
        EXPECT_TRUE(s.problems[0].contains(QString::fromUtf8(c.problem))) << s.problems[0].toStdString();
    }
    // The table splits refusals: a bad port, enabled, certificate pair, listen address or
    // trust_loopback turns the view off, while a bad max_connections or session_idle_s only keeps
    // the default.
    EXPECT_EQ(s.view_off, c.view_off);
}

INSTANTIATE_TEST_SUITE_P(
    table, web_settings_values,
    ::testing::Values(settings_case{"good", "enabled=yes\r\nport=8443\r\nmax_connections=10\r\ntrust_loopback=off\r\n", "", false},
                      settings_case{"port_past_65535", "enabled=1\r\nport=70000\r\n", "[Web] port=70000 refused: not a whole number from 0 to 65535; the view stays off", true},
                      settings_case{"port_no_number", "enabled=1\r\nport=http\r\n", "port=http refused", true},
                      settings_case{"enabled_unknown_word", "enabled=maybe\r\n", "enabled=maybe refused: not one of 1, 0, true, false, yes, no, on, off", true},
                      settings_case{"certificate_without_key", "enabled=1\r\ncertfile=/etc/s.crt\r\nkeyfle=/etc/s.key\r\n", "certfile=/etc/s.crt refused: a certificate needs its key", true},
                      settings_case{"key_without_certificate", "enabled=1\r\nkeyfile=/etc/s.key\r\n", "keyfile=/etc/s.key refused", true},
                      settings_case{"listen_no_address", "enabled=1\r\nlisten=station.local\r\n", "listen=station.local refused: not an IP address", true},
                      settings_case{"trust_loopback_unknown", "enabled=1\r\ntrust_loopback=sometimes\r\n", "trust_loopback=sometimes refused", true},
                      settings_case{"max_connections_zero", "enabled=1\r\nmax_connections=0\r\n", "max_connections=0 refused: not a whole number from 1 to 4096; the default is kept", false},
                      settings_case{"session_too_short", "enabled=1\r\nsession_idle_s=5\r\n", "session_idle_s=5 refused", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(web_settings, host_names_are_a_list_and_spellings_of_yes_turn_the_view_on)
{
    temp_workdir dir;
    // The list has spaces, an empty entry and upper-case letters; the expected list is trimmed,
    // lower-cased and has no empty entry.
    dir.put(QStringLiteral("k.ini"), "[Web]\r\nenabled=TRUE\r\nhost_names= Ship.example, ,bridge \r\n");
    const web_settings s = read_web_settings(dir.file(QStringLiteral("k.ini")));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.host_names, (QStringList{QStringLiteral("ship.example"), QStringLiteral("bridge")}));
    // trust_loopback is not given, so it must stay unset rather than take a default value.
    EXPECT_FALSE(s.trust_loopback.has_value());
}

} // namespace
} // namespace kestra::test
