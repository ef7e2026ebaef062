/*
 * Runs load_settings and var_save against an ini_store backed by a file in a temporary directory,
 * then compares the parsed values and the exact CRLF bytes left on disk. The tests cover defaults
 * for a missing file and range corrections that are written back. They also cover how numbers are
 * rounded, clamped and traced, per-sensor keys limited to max_sensors, and var_save rewriting its
 * own keys while keeping all other lines. The last test forks a child that is killed during a
 * save, to check that the file always holds one whole version.
 */
#include "config/ini_store.h"
#include "station/settings_io.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestra;
using kestra::test::crlf_lines;
using kestra::test::temp_workdir;

namespace {
struct settings_fixture : ::testing::Test {
    temp_workdir dir;
    // Every key is read and written in the Kestra-Logger section of Kestra-Logger.ini. put
    // converts the text's line ends to CRLF first.
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings s;
    station_globals g;
    sensor_channel_table ch;
    void put(const char* text) { dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(text)); }
    QByteArray file() const { return dir.get(QStringLiteral("Kestra-Logger.ini")); }
    void load() { load_settings(ini, s, g, ch); }
};
} // namespace

TEST_F(settings_fixture, missing_file_gives_an_empty_station_and_writes_the_two_corrections)
{
    // Only adc_offset and zyl_speed_range are written into the new file. Both come out of range
    // from an empty file and are corrected to 479 and 1.
    load();
    EXPECT_EQ(g.sensor_count, 0);
    EXPECT_EQ(s.passwd, QString());
    EXPECT_FALSE(s.autostart_enabled);
    EXPECT_EQ(s.eventfile_ena_active, 0);
    EXPECT_EQ(s.adc_offset, 479);
    EXPECT_EQ(s.zyl_speed_range, 1);
    EXPECT_EQ(file(), QByteArray("[Kestra-Logger]\r\nadc_offset=479\r\nzyl_speed_range=1\r\n"));
}

TEST_F(settings_fixture, range_corrections_rewrite_only_their_own_line)
{
    const char* text = "; hand written\n[Modbus]\nIPAdr=1.2.3.4\n[Kestra-Logger]\nmax_sensors= 1\nadc_offset=459\n"
                       "zyl_speed_range= 5\n; trailing comment\nunknown=kept\n";
    put(text);
    load();
    EXPECT_EQ(s.adc_offset, 479);
    // 5 lies inside 1..20, so zyl_speed_range keeps its line, including the space after '='.
    EXPECT_EQ(s.zyl_speed_range, 5);
    QByteArray expected = crlf_lines(text);
    expected.replace("adc_offset=459", "adc_offset=479");
    // The whole file matches byte for byte except that one value. The leading comment, the other
    // section, the spacing, the trailing comment and the unknown key all survive.
    EXPECT_EQ(file(), expected);
}

TEST_F(settings_fixture, range_limits_of_the_corrections)
{
    struct row {
        const char* adc;
        const char* zyl;
        int16_t adc_out;
        int16_t zyl_out;
    };
    // adc_offset must round into 460..520 or it becomes 479, and zyl_speed_range must round into
    // 1..20 or it becomes 1. Rounding is half to even: 459.5 gives 460, which is kept. 458.5 gives
    // 458, which is out of range, so 479. 460.5 gives 460. 0.5 gives 0, which is out of range, so
    // 1.
    for (const row r : {row{"520", "20", 520, 20}, row{"460", "1", 460, 1}, row{"521", "21", 479, 1},
                        row{"459.5", "0", 460, 1}, row{"458.5", "0", 479, 1}, row{"460.5", "0.5", 460, 1}, row{"99999", "-4", 479, 1}}) {
        ini.write_setting(QStringLiteral("adc_offset"), QString::fromLatin1(r.adc));
        ini.write_setting(QStringLiteral("zyl_speed_range"), QString::fromLatin1(r.zyl));
        load();
        EXPECT_EQ(s.adc_offset, r.adc_out) << r.adc;
        EXPECT_EQ(s.zyl_speed_range, r.zyl_out) << r.zyl;
    }
}

TEST_F(settings_fixture, autostart_is_on_only_when_the_number_reads_back_as_1)
{
    struct row {
        const char* value;
        bool on;
    };
    // The leading number is read and must equal 1 exactly. "1abc" and " 1" read as 1, but "1.4" is
    // not rounded and stays off.
    for (const row r : {row{"1", true}, row{"1.0", true}, row{" 1", true}, row{"1.4", false}, row{"2", false},
                        row{"yes", false}, row{"", false}, row{"0", false}, row{"1abc", true}}) {
        ini.write_setting(QStringLiteral("autostart"), QString::fromLatin1(r.value));
        load();
        EXPECT_EQ(s.autostart_enabled, r.on) << r.value;
    }
}

TEST_F(settings_fixture, eventfile_enable_is_rounded_half_to_even)
{
    struct row {
        const char* value;
        int16_t active;
    };
    // 1.5 rounds up to 2 while 0.5 rounds down to 0, the even neighbour in each case. Text that is
    // not a number gives 0. The active and saved copies always receive the same value.
    for (const row r : {row{"1", 1}, row{"1.4", 1}, row{"1.5", 2}, row{"0.5", 0}, row{"0.6", 1}, row{"x", 0}}) {
        ini.write_setting(QStringLiteral("eventfile_ena"), QString::fromLatin1(r.value));
        load();
        EXPECT_EQ(s.eventfile_ena_active, r.active) << r.value;
        EXPECT_EQ(s.eventfile_ena_saved, r.active) << r.value;
    }
}

TEST_F(settings_fixture, per_sensor_keys_fill_the_records_of_configured_systems_only)
{
    put("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\nlocation 1=Engine 1\nlogpath 1=/var/log/k/\n"
        "text_almrel1 1=\ntext_almrel2 1=Horn\ntstsig_visible 1= 1\nth_dig_val 1= 1\n"
        "comport 2= 4\nlocation 2=Engine 2\ncomport 3= 9\nlocation 3=Engine 3\n");
    // max_sensors is 2, so the keys for system 3 are ignored, leaving com_ports[2] at 0 and
    // ch[2].location empty. An empty or missing relay text falls back to "Alarmrel" with its relay
    // number.
    load();
    EXPECT_EQ(g.sensor_count, 2);
    EXPECT_EQ(g.com_ports[0], 3);
    EXPECT_EQ(g.com_ports[1], 4);
    EXPECT_EQ(g.com_ports[2], 0);
    EXPECT_EQ(ch[0].location, QStringLiteral("Engine 1"));
    EXPECT_EQ(ch[0].log_path, QStringLiteral("/var/log/k/"));
    EXPECT_EQ(ch[0].relay_text1, QStringLiteral("Alarmrel 1"));
    EXPECT_EQ(ch[0].relay_text2, QStringLiteral("Horn"));
    EXPECT_TRUE(ch[0].tstsig_visible);
    EXPECT_EQ(ch[0].th_dig_val, 1);
    EXPECT_EQ(ch[1].relay_text2, QStringLiteral("Alarmrel 2"));
    EXPECT_EQ(ch[2].location, QString());
}

TEST_F(settings_fixture, numbers_outside_their_type_are_clamped_with_a_trace)
{
    // Each value is clamped to the range of the field it fills. sensor_count is limited to 0..6
    // and update_period to the int16 maximum 32767. IPport is limited to 65535, IPAutoC to 0 at
    // the bottom, REGBase to the int32 maximum, and the com port to the int16 minimum -32768.
    put("[Kestra-Logger]\nmax_sensors=9\nupd_periode=70000\nIPPort=70000\nIPAutoC=-1\nREGBase=1e12\ncomport 1=-99999\n");
    kestra::test::trace_capture trace;
    load();
    EXPECT_EQ(g.sensor_count, 6);
    EXPECT_EQ(g.update_period, 32767);
    EXPECT_EQ(s.IPport, 65535);
    EXPECT_EQ(s.IPAutoC, 0);
    EXPECT_EQ(s.REGBase, 2147483647);
    EXPECT_EQ(g.com_ports[0], -32768);
    EXPECT_TRUE(trace.lines.contains(QStringLiteral("settings: max_sensors=9 is outside 0..6, using 6")));
    // Each of the six clamped keys leaves one trace line and nothing else is traced.
    EXPECT_EQ(trace.lines.size(), 6);
}

TEST_F(settings_fixture, tcp_keys_and_the_rest_of_the_table)
{
    // Values are read with a leading space, and ".5" is read as 0.5.
    put("[Kestra-Logger]\nupd_periode= 250\nscale_polar_a= 1.5\nscale_polar_t= .5\nlog_mode= 1\nxy_tha= 1\n"
        "xy_tmv= 0\nxy_theff= 1\nxy_theff_AC= 1\npasswd=pbkdf2\nspeedbar_mode= 1\nevtpath=/tmp/ev/\n"
        "IPAdr=192.0.2.7\nIPPort=502\nREGBase= 100\nREGNumber=123\nIPAutoC= 1\nIpenaTRS= 1\nIppolar= 1\n"
        "Ipsysstat= 1\nSendbase=65410\nREGView= 1\nIPRefresh= 2\n");
    load();
    EXPECT_EQ(g.update_period, 250);
    EXPECT_DOUBLE_EQ(s.scale_polar_a, 1.5);
    EXPECT_DOUBLE_EQ(s.scale_polar_t, 0.5);
    EXPECT_EQ(s.log_mode, 1);
    EXPECT_EQ(s.xy_tha, 1);
    EXPECT_EQ(s.xy_tmv, 0);
    EXPECT_EQ(s.passwd, QStringLiteral("pbkdf2"));
    EXPECT_EQ(s.speedbar_mode, 1);
    EXPECT_EQ(s.evtpath, QStringLiteral("/tmp/ev/"));
    EXPECT_EQ(s.IPAdr, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(s.IPport, 502);
    EXPECT_EQ(s.REGBase, 100);
    EXPECT_EQ(s.REGNumber, 123);
    EXPECT_EQ(s.IPAutoC, 1);
    EXPECT_EQ(s.IPenaTRS, 1);
    EXPECT_EQ(s.IPpolar, 1);
    EXPECT_EQ(s.IPsysstat, 1);
    EXPECT_EQ(s.Sendbase, 65410);
    EXPECT_EQ(s.REGView, 1);
    EXPECT_EQ(s.IPRefresh, 2);
}

TEST_F(settings_fixture, var_save_writes_its_subset_in_str_form_and_leaves_other_keys)
{
    put("[Kestra-Logger]\nmax_sensors= 1\nautostart=1.0\nth_dig_val 1= 1\nxy_tha= 1\npasswd=keep\n");
    load();
    g.update_period = 500;
    g.com_ports[0] = 7;
    ch[0].location = QStringLiteral("Engine A");
    ch[0].tstsig_visible = true;
    s.eventfile_ena_saved = 1;
    s.evtpath = QStringLiteral("/data/events/");
    // var_save writes only its own keys: those already present are replaced in place, and the
    // missing ones are appended in a fixed order. autostart=1.0 is written back as 1. Most numbers
    // get a space after '=' and adc_offset and zyl_speed_range do not. xy_tha and passwd are not
    // part of the subset and stay as they were.
    var_save(ini, s, g, ch);
    EXPECT_EQ(file(), crlf_lines("[Kestra-Logger]\nmax_sensors= 1\nautostart=1\nth_dig_val 1= 1\nxy_tha= 1\npasswd=keep\n"
                                 "adc_offset=479\nzyl_speed_range=1\nupd_periode= 500\nspeedbar_mode= 0\n"
                                 "eventfile_ena= 1\nevtpath=/data/events/\ncomport 1= 7\nlocation 1=Engine A\n"
                                 "logpath 1=\ntext_almrel1 1=Alarmrel 1\ntext_almrel2 1=Alarmrel 2\ntstsig_visible 1= 1\n"));
}

// Setup's OK writes its keys in one replacement: killed at any point of it, the file holds all
// of the old settings or all of the new ones, never a mix.
TEST_F(settings_fixture, a_save_killed_at_any_point_leaves_the_old_or_the_new_settings_whole)
{
    put("[Kestra-Logger]\nmax_sensors= 6\npasswd=keep\n");
    load();
    g.sensor_count = 6;
    auto fill = [&](const QString& word) {
        for (int i = 0; i < channel_count; ++i) {
            ch[i].location = word + QString::number(i + 1);
            ch[i].log_path = QStringLiteral("/data/") + word + QLatin1Char('/');
            ch[i].relay_text1 = word + QStringLiteral(" relay 1");
            ch[i].relay_text2 = word + QStringLiteral(" relay 2");
            // The com port depends on the word's length, so the old and new settings differ there
            // too: 3 + i against 5 + i.
            g.com_ports[i] = static_cast<int16_t>(word.size() + i);
        }
        s.evtpath = QStringLiteral("/data/") + word + QStringLiteral("/events/");
    };
    fill(QStringLiteral("old"));
    // An empty QString means the save succeeded.
    ASSERT_EQ(var_save(ini, s, g, ch), QString());
    const QByteArray old_bytes = file();
    fill(QStringLiteral("newer"));
    {
        // What the save leaves when it runs to its end, in a copy of the same file.
        temp_workdir other;
        other.put(QStringLiteral("Kestra-Logger.ini"), old_bytes);
        ini_store copy{other.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
        // The expected new bytes come from a complete save into a copy in a second directory, so
        // the killed runs can be compared with them.
        ASSERT_EQ(var_save(copy, s, g, ch), QString());
        dir.put(QStringLiteral("new"), other.get(QStringLiteral("Kestra-Logger.ini")));
    }
    const QByteArray new_bytes = dir.get(QStringLiteral("new"));
    ASSERT_NE(new_bytes, old_bytes);

    // The fixed seed 29 makes the delays of 0..3000 µs, and so the kill points, the same on every
    // run.
    std::mt19937 random(29);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    int old_seen = 0;
    int new_seen = 0;
    for (int run = 0; run < 50; ++run) {
        dir.put(QStringLiteral("Kestra-Logger.ini"), old_bytes);
        // Each run resets the file to the old bytes. The child then saves while the parent sleeps
        // a random delay and kills it with SIGKILL.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the child without running exit handlers or static destructors inherited
            // from the test process.
            var_save(ini, s, g, ch);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const QByteArray now = file();
        // A file that is neither the complete old version nor the complete new one fails the run
        // and prints its content.
        ASSERT_TRUE(now == old_bytes || now == new_bytes) << "run " << run << ": " << now.toStdString();
        (now == old_bytes ? old_seen : new_seen) += 1;
    }
    // Both ends were met: the kills fell before and after the replacement.
    RecordProperty("old", old_seen);
    // The counts of old and new outcomes are only recorded in the test report; neither is
    // asserted.
    RecordProperty("new", new_seen);
}
