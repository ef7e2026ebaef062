/*
 * Checks the TCP gateway setup helpers. load_tcp_setup turns station_settings into the dialog's
 * text fields, and manual_area_rule decides the manual area from three automatic flags.
 * save_tcp_settings parses and clamps the fields, then writes them into both the settings and an
 * ini_store. A round trip through load_settings shows the written keys can be read again, and two
 * table tests cover refresh_entry_of, transmission_interval_ms and port_of. Each fixture test gets
 * its own temporary directory, so its ini file starts empty.
 */
#include "config/ini_store.h"
#include "station/settings_io.h"
#include "gateway/tcp_setup.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::temp_workdir;

namespace {

// The ini_store is built from a file inside dir, so dir must be declared before it, because
// members are constructed in declaration order.
struct tcp_setup_fixture : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings s;

    // stored reads a key back through the store; file returns the raw bytes, so tests can compare
    // exact spelling, spacing and CR LF line ends.
    QString stored(const char* key) const { return ini.read_setting(QString::fromLatin1(key)); }
    QByteArray file() const { return dir.get(QStringLiteral("Kestra-Logger.ini")); }
};

} // namespace

TEST_F(tcp_setup_fixture, load_fills_the_fields_and_takes_a_register_count_of_0_as_123)
{
    s.IPAdr = QStringLiteral("127.0.0.1");
    s.IPport = 502;
    s.REGBase = 62300;
    s.Sendbase = 100;
    // REGNumber is 0 in a fresh station_settings, so loading replaces it with 123 in the settings
    // as well as in the field; a nonzero value such as 7 is shown unchanged.
    const tcp_setup_fields f = load_tcp_setup(s);
    EXPECT_EQ(f.Txt_IPadr, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(f.Txt_IPport, QStringLiteral("502"));
    EXPECT_EQ(f.Txt_regbase, QStringLiteral("62300"));
    EXPECT_EQ(f.Txt_sendbase, QStringLiteral("100"));
    EXPECT_EQ(f.Txt_regnumber, QStringLiteral("123"));
    EXPECT_EQ(s.REGNumber, 123);
    s.REGNumber = 7;
    EXPECT_EQ(load_tcp_setup(s).Txt_regnumber, QStringLiteral("7"));
}

TEST_F(tcp_setup_fixture, any_automatic_kind_takes_the_manual_area)
{
    // The three low bits of bits cover all eight combinations of IPenaTRS, IPpolar and IPsysstat;
    // only bits == 0, with every flag off, leaves the manual area enabled.
    for (int bits = 0; bits < 8; ++bits) {
        s.IPenaTRS = bits & 1;
        s.IPpolar = (bits >> 1) & 1;
        s.IPsysstat = (bits >> 2) & 1;
        const manual_area_state area = manual_area_rule(s);
        EXPECT_EQ(area.enabled, bits == 0);
        EXPECT_EQ(area.caption, bits == 0 ? QStringLiteral("TCP IP manual transmission to holding registers")
                                          : QStringLiteral("TCP IP FC16 transmission to holding registers"));
    }
}

TEST_F(tcp_setup_fixture, save_clamps_each_field_and_stores_it_in_its_own_form)
{
    struct row {
        const char *port, *regbase, *regnumber, *sendbase;
        const char *port_shown, *regbase_shown, *regnumber_shown, *sendbase_shown;
        const char *port_stored, *regbase_stored, *regnumber_stored, *sendbase_stored;
        uint16_t port_value;
        int32_t regbase_value;
        int16_t regnumber_value;
        int32_t sendbase_value;
    };
    // Each row holds the typed texts, the texts left in the fields, the stored forms and the
    // parsed values. Row one shows out-of-range replacements: port 70000 becomes 65535, REGBase
    // 63000 becomes 62300, REGNumber 200 becomes 123 and Sendbase 70000 becomes 65410. In row
    // three Sendbase 7.5 rounds to 8 while REGBase 100.5 truncates to 100. In the last row an
    // unparsable REGBase stays shown as typed but is stored as 0.
    const row rows[] = {
        {"70000", "63000", "200", "70000", "65535", "62300", "123", "65410", "65535", " 62300", "123", "65410", 65535, 62300, 123, 65410},
        {"502", "62300", "123", "65410", "502", "62300", "123", "65410", "502", " 62300", "123", "65410", 502, 62300, 123, 65410},
        // Typed texts are kept as typed when they are in range; the value is their leading number.
        {" 502x", "100.5", "6 regs", "7.5", " 502x", "100.5", "6 regs", "7.5", " 502x", " 100.5", "6 regs", "7.5", 502, 100, 6, 8},
        // Negative numbers address nothing: held at 0 and shown so.
        {"-1", "-5", "-3", "-9", "0", "0", "0", "0", "0", " 0", "0", "0", 0, 0, 0, 0},
        {"", "abc", "", "", "", "abc", "", "", "", " 0", "", "", 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        tcp_setup_fields f{QStringLiteral("10.0.0.5"), QString::fromLatin1(r.port), QString::fromLatin1(r.regbase),
                           QString::fromLatin1(r.sendbase), QString::fromLatin1(r.regnumber)};
        save_tcp_settings(f, s, ini);
        EXPECT_EQ(f.Txt_IPport, QString::fromLatin1(r.port_shown)) << r.port;
        EXPECT_EQ(f.Txt_regbase, QString::fromLatin1(r.regbase_shown)) << r.regbase;
        EXPECT_EQ(f.Txt_regnumber, QString::fromLatin1(r.regnumber_shown)) << r.regnumber;
        EXPECT_EQ(f.Txt_sendbase, QString::fromLatin1(r.sendbase_shown)) << r.sendbase;
        // read_setting hands values back without the leading space that REGBase carries in the
        // file, so each expectation is trimmed.
        EXPECT_EQ(stored("IPport"), QString::fromLatin1(r.port_stored).trimmed());
        EXPECT_EQ(stored("REGBase"), QString::fromLatin1(r.regbase_stored).trimmed());
        EXPECT_EQ(stored("REGNumber"), QString::fromLatin1(r.regnumber_stored).trimmed());
        EXPECT_EQ(stored("Sendbase"), QString::fromLatin1(r.sendbase_stored).trimmed());
        EXPECT_EQ(s.IPport, r.port_value);
        EXPECT_EQ(s.REGBase, r.regbase_value);
        EXPECT_EQ(s.REGNumber, r.regnumber_value);
        EXPECT_EQ(s.Sendbase, r.sendbase_value);
        EXPECT_EQ(s.IPAdr, QStringLiteral("10.0.0.5"));
    }
}

TEST_F(tcp_setup_fixture, save_writes_the_keys_in_order_with_the_writers_spelling)
{
    s.IPAutoC = 1;
    s.IPenaTRS = 1;
    s.IPpolar = 0;
    s.IPsysstat = 1;
    tcp_setup_fields f{QStringLiteral("127.0.0.1"), QStringLiteral("1502"), QStringLiteral("1000"), QStringLiteral("5"),
                       QStringLiteral("10")};
    save_tcp_settings(f, s, ini);
    // Keys follow a fixed order, and their case differs from the struct fields (IPPort, IpenaTRS,
    // Ippolar, Ipsysstat). REGBase and the three flags have a space after the equals sign, and
    // every line ends in CR LF.
    EXPECT_EQ(file(), QByteArray("[Kestra-Logger]\r\nIPAdr=127.0.0.1\r\nIPPort=1502\r\nREGBase= 1000\r\nREGNumber=10\r\n"
                                 "IPAutoC= 1\r\nIpenaTRS= 1\r\nIppolar= 0\r\nIpsysstat= 1\r\nSendbase=5\r\n"));
    // The loader's spelling reads them back.
    station_settings back;
    station_globals g;
    sensor_channel_table ch;
    // load_settings reads the same file back into a fresh station_settings, which shows the
    // writer's spellings are the ones the loader accepts.
    load_settings(ini, back, g, ch);
    EXPECT_EQ(back.IPport, 1502);
    EXPECT_EQ(back.REGBase, 1000);
    EXPECT_EQ(back.IPenaTRS, 1);
    EXPECT_EQ(back.IPsysstat, 1);
    EXPECT_EQ(back.Sendbase, 5);
}

TEST(tcp_setup, refresh_entries_and_periods)
{
    struct row {
        int refresh;
        int entry;
        int interval;
    };
    // Refresh codes 0 to 2 map to entries 0 to 2 and to periods of 600, 450 and 300 ms; any larger
    // code has no entry (-1) and gets 300 ms.
    for (const row r : {row{0, 0, 600}, row{1, 1, 450}, row{2, 2, 300}, row{3, -1, 300}, row{255, -1, 300}}) {
        EXPECT_EQ(refresh_entry_of(static_cast<uint8_t>(r.refresh)), r.entry);
        EXPECT_EQ(transmission_interval_ms(r.refresh), r.interval);
    }
}

TEST(tcp_setup, the_connect_port_is_the_leading_number_of_the_field)
{
    struct row {
        const char* text;
        uint16_t port;
    };
    // Unlike save_tcp_settings, port_of does not clamp: 70000 and -1 give 0. Surrounding spaces
    // are ignored, trailing text is dropped, and 501.5 rounds to 502.
    for (const row r : {row{"502", 502}, row{" 1502 ", 1502}, row{"80abc", 80}, row{"", 0}, row{"x", 0}, row{"70000", 0},
                        row{"-1", 0}, row{"65535", 65535}, row{"501.5", 502}})
        EXPECT_EQ(port_of(QString::fromLatin1(r.text)), r.port) << r.text;
}
