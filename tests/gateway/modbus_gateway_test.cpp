/*
 * Drives modbus_gateway against a libmodbus server or a raw_peer. The test holds the settings,
 * globals and sensor channels, keeps a settings file in a temporary directory, uses manual timers
 * and sets the clock by hand. The fixture fills two started systems with distinct values, so each
 * register can be traced to its source. Each system has a 110-register block from REGBase with
 * linear values, status words, cylinder speeds and cylinder temperatures, and each transmission
 * tick sends one part as an FC16 request. The tests check the cycle order and cursor, ticks while
 * a part or manual read waits, reconnection after a server restart, and what the parameter and
 * check-box handlers write. They also check manual clamping, the reasons given when nothing is
 * sent, and the link-state watchdog.
 */
#include "await_io.h"
#include "config/ini_store.h"
#include "gateway/modbus_gateway.h"
#include "support/libmodbus_server.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace kestra;
using kestra::test::await_io;
using kestra::test::libmodbus_server;
using kestra::test::raw_peer;
using kestra::test::temp_workdir;

namespace {

// Members are built in declaration order, so the settings file, settings, globals and channels
// exist before the gateway that is given them.
struct gateway_fixture : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings settings;
    station_globals globals;
    sensor_channel_table channels;
    modbus_gateway gateway{ini, settings, globals, channels, tick_timer::mode::manual};
    QStringList texts;
    // The gateway's clock reads this value, so a test moves time by changing it.
    qint64 now_ms = 1000;

    void SetUp() override
    {
        QObject::connect(&gateway.status(), &gateway_status::changed, [this](const QString& t, uint32_t) { texts << t; });
        settings.IPAdr = QStringLiteral("127.0.0.1");
        settings.REGBase = 62300;
        // The link state has tests of its own; here the cycle is the four blocks.
        settings.IPlinkstat = 0;
        globals.sensor_count = 2;
        // Both systems started and just heard: their values are live.
        gateway.set_monotonic_clock([this] { return now_ms; });
        for (int s = 0; s < 2; ++s) {
            globals.channel_started[s] = true;
            gateway.frame_heard(s);
            sensor_channel& ch = channels.at(s);
            // The two systems differ (80/81, 1200/1201, 10/11), so each block can be told apart on
            // the server.
            ch.tsignal = 80 + s;
            ch.speed = 750;
            ch.tvoltage = 1200 + s;
            ch.teff_dc = 40;
            ch.teff_ac = 10 + s;
            ch.status_word1 = 0x0011;
            ch.status_word2 = -1;
            ch.NUMZYL = 6;
            for (int c = 0; c < max_cylinders; ++c) {
                ch.cyl_speed[static_cast<size_t>(c)] = 700 + c + 100 * s;
                ch.cyl_thermo[static_cast<size_t>(c)] = 50 + c;
                // Speed deviations c - 2.5 fall on halves, to show the rounding; temperature
                // deviations -c are whole.
                ch.cyl_speed_dev[static_cast<size_t>(c)] = c - 2.5;
                ch.cyl_thermo_dev[static_cast<size_t>(c)] = -c;
            }
        }
    }

    void start_automatic(quint16 port, bool all_kinds = true)
    {
        settings.IPport = port;
        settings.IPAutoC = 1;
        // all_kinds chooses linear, status and polar data; false chooses none, and some tests then
        // set IPenaTRS after start-up.
        settings.IPenaTRS = settings.IPsysstat = settings.IPpolar = all_kinds ? 1 : 0;
        gateway.start_up();
        // With IPAutoC set, start_up begins a connect; the wait ends when the attempt has an
        // outcome, whether success or failure.
        ASSERT_TRUE(await_io([&] { return !gateway.client().connect_pending(); }));
    }
    // One transmission tick and its answer.
    void tick_and_await()
    {
        gateway.transmission_tick();
        ASSERT_TRUE(await_io([&] { return !gateway.client().write_waiting(); }));
    }
};

std::vector<uint16_t> words(std::initializer_list<int> list)
{
    return {list.begin(), list.end()};
}

} // namespace

TEST_F(gateway_fixture, start_up_connects_and_a_full_cycle_mirrors_every_value)
{
    libmodbus_server server;
    settings.IPRefresh = 1;
    start_automatic(server.port());
    EXPECT_TRUE(gateway.client().TCP_connected());
    EXPECT_TRUE(gateway.transmission_timer_on());
    // Refresh choice 1 gives an interval of 450.
    EXPECT_EQ(gateway.transmission_interval(), 450);
    EXPECT_EQ(gateway.fields().Txt_IPport, QString::number(server.port()));

    // Two systems times four blocks make eight ticks per cycle, each part answered before the next
    // tick.
    for (int i = 0; i < 8; ++i)
        tick_and_await();
    EXPECT_EQ(server.requests_answered(), 8);
    for (int s = 0; s < 2; ++s) {
        // System blocks are 110 registers apart: 62300 and 62410.
        const int b = 62300 + 110 * s;
        // Linear part: system number first, then the five values.
        EXPECT_EQ(server.registers(b, 6), words({s + 1, 80 + s, 750, 1200 + s, 40, 10 + s}));
        // Status part at b + 6: system number and both status words; -1 goes out as 0xFFFF.
        EXPECT_EQ(server.registers(b + 6, 3), words({s + 1, 0x11, 0xFFFF}));
        // Speed part at b + 10: system number, cylinder count 6, the speeds of cylinders 0..23 at
        // 2..25, and their deviations at 26..49.
        const auto speed = server.registers(b + 10, 50);
        EXPECT_EQ(speed[0], s + 1);
        EXPECT_EQ(speed[1], 6);
        EXPECT_EQ(speed[2], 700 + 100 * s);
        EXPECT_EQ(speed[25], 723 + 100 * s);
        // Taken together, these rows show halves rounded to the even neighbour.
        EXPECT_EQ(speed[26], 0xFFFE) << "-2.5 goes out as -2";
        EXPECT_EQ(speed[27], 0xFFFE) << "-1.5 goes out as -2";
        EXPECT_EQ(speed[28], 0) << "-0.5 goes out as 0";
        EXPECT_EQ(speed[49], 20) << "20.5 goes out as 20";
        const auto thermo = server.registers(b + 60, 50);
        EXPECT_EQ(thermo[2], 50);
        // Index 49 is deviation -23: 65536 - 23 = 0xFFE9.
        EXPECT_EQ(thermo[49], 0xFFE9);
    }
    EXPECT_EQ(server.registers(62300 + 9, 1), words({0})) << "the register between status and cylinders stays";
    // The last part stands in the viewer and the manual fields.
    EXPECT_EQ(gateway.fields().Txt_sendbase, QStringLiteral("62470"));
    EXPECT_EQ(gateway.fields().Txt_regnumber, QStringLiteral("50"));
    EXPECT_EQ(settings.REGNumber, 50);
    // The viewer shows that last part signed: -23, not 65513.
    EXPECT_EQ(gateway.viewer().text(49), QStringLiteral("-23"));
    EXPECT_EQ(gateway.cursor().phase, 0);
}

TEST_F(gateway_fixture, without_automatic_connection_the_transmission_is_off)
{
    libmodbus_server server;
    settings.IPport = server.port();
    settings.IPRefresh = 9;
    gateway.start_up();
    EXPECT_FALSE(gateway.transmission_timer_on());
    // Refresh 9 is no listed choice: no entry is checked, and the interval is 300.
    EXPECT_EQ(gateway.transmission_interval(), 300);
    EXPECT_EQ(gateway.checked_refresh(), -1);
    EXPECT_FALSE(gateway.client().connect_pending());
    // A server is named, so the box says why nothing goes to it.
    EXPECT_EQ(gateway.status().text(), QStringLiteral("Modbus TCP sends nothing: automatic connection (IPAutoC) is off"));
    EXPECT_EQ(gateway.status().colour(), status_yellow);
    gateway.transmission_tick();
    EXPECT_EQ(gateway.cursor().phase, 0);

    // Setting the box starts the transmission timer; clearing it does not stop the timer.
    gateway.set_auto_connect(true);
    EXPECT_TRUE(gateway.transmission_timer_on());
    gateway.set_auto_connect(false);
    EXPECT_TRUE(gateway.transmission_timer_on()) << "clearing the box leaves the timer running";
}

TEST_F(gateway_fixture, a_tick_while_a_part_waits_for_its_answer_passes)
{
    raw_peer peer;
    start_automatic(peer.port());
    gateway.transmission_tick();
    ASSERT_TRUE(peer.await_request(25));
    peer.take_request();
    const transmission_cursor before = gateway.cursor();
    // The first tick sent system 1's linear part and set the counter to 1.
    EXPECT_EQ(before.counter, 1);
    // Ticks while that part waits neither send nor move the cursor.
    for (int i = 0; i < 5; ++i)
        gateway.transmission_tick();
    EXPECT_EQ(gateway.cursor().counter, before.counter);
    EXPECT_EQ(gateway.cursor().phase, before.phase);
    // The FC16 echo ends the wait, so the next tick goes on to the next part.
    peer.send(QByteArray::fromHex("000000000006011000000006"));
    ASSERT_TRUE(await_io([&] { return !gateway.client().write_waiting(); }));
    gateway.transmission_tick();
    ASSERT_TRUE(peer.await_request(25));
    EXPECT_EQ(peer.take_request().mid(8, 2), QByteArray::fromHex("F3CA")) << "system 2 at 62300 + 110";
}

TEST_F(gateway_fixture, a_restarted_server_is_found_again_by_the_reconnection)
{
    auto server = std::make_unique<libmodbus_server>();
    const quint16 port = server->port();
    // Nothing is chosen at start-up, then linear data alone, so only linear phases send.
    start_automatic(port, false);
    settings.IPenaTRS = 1;
    tick_and_await();
    // Destroying the server closes its end; the wait is for the client's socket to see it.
    server.reset();
    ASSERT_TRUE(await_io([&] { return gateway.client().socket_state() == 0; }));
    // The tick for system 2 finds the socket closed; its part is refused and the reconnection
    // starts.
    gateway.transmission_tick();
    EXPECT_TRUE(gateway.client().reconnect_timer_on());
    // The first reconnection finds no server and fails with state 0.
    gateway.client().reconnect_tick();
    ASSERT_TRUE(await_io([&] { return !gateway.client().connect_pending(); }));

    // The new server listens on the same port, so the gateway's unchanged target reaches it.
    server = std::make_unique<libmodbus_server>(port);
    ASSERT_TRUE(server->ok());
    gateway.client().reconnect_tick();
    ASSERT_TRUE(await_io([&] { return !gateway.client().connect_pending(); }));
    // The refused part of system 2 moved the cursor on; the two disabled phases pass, then
    // system 1 goes out again.
    for (int i = 0; i < 3; ++i)
        tick_and_await();
    EXPECT_EQ(server->registers(62300, 6), words({1, 80, 750, 1200, 40, 10}));
    // The start-up said that nothing was chosen; the test chose the linear data afterwards.
    EXPECT_EQ(texts, (QStringList{"Modbus TCP sends nothing: no data chosen (IPenaTRS, Ipsysstat, Ippolar, IPlinkstat are all 0)",
                                  "Connected", "Registers written", "Error writting registers", "TCP IP connection auto reset!",
                                  "Can't connect to 127.0.0.1  State: 0", "TCP IP connection auto reset!", "Connected",
                                  "Registers written"}));
}

TEST_F(gateway_fixture, save_parameters_stores_and_reconnects_only_with_automatic_connection)
{
    libmodbus_server server;
    start_automatic(server.port());
    texts.clear();

    settings.IPAutoC = 0;
    // A field changed directly through fields() is not taken: after saving, it and the stored
    // REGBase are 62300.
    gateway.fields().Txt_regbase = QStringLiteral("63000");
    // With IPAutoC 0, saving disconnects and does not reconnect.
    gateway.save_parameters();
    EXPECT_EQ(gateway.fields().Txt_regbase, QStringLiteral("62300"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("REGBase")), QStringLiteral("62300"));
    EXPECT_EQ(gateway.client().socket_state(), 0);
    EXPECT_FALSE(gateway.client().TCP_connected());
    EXPECT_EQ(texts, QStringList{"Disconnected"});

    libmodbus_server other;
    // Values given through set_field and set_auto_connect are stored, so this save keeps the new
    // port and IPAutoC 1 and connects to the other server.
    gateway.set_field(&tcp_setup_fields::Txt_IPport, QString::number(other.port()));
    gateway.set_auto_connect(true);
    gateway.save_parameters();
    ASSERT_TRUE(await_io([&] { return !gateway.client().connect_pending(); }));
    EXPECT_TRUE(gateway.client().TCP_connected());
    EXPECT_EQ(settings.IPport, other.port());
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPAutoC")), QStringLiteral("1"));
}

TEST_F(gateway_fixture, the_check_boxes_move_the_manual_area)
{
    gateway.start_up();
    EXPECT_TRUE(gateway.manual_area().enabled);
    // Setting the status box disables the manual area and recaptions it for FC16 transmission;
    // clearing it gives the area back.
    gateway.set_status_enabled(true);
    EXPECT_FALSE(gateway.manual_area().enabled);
    EXPECT_EQ(gateway.manual_area().caption, QStringLiteral("TCP IP FC16 transmission to holding registers"));
    gateway.set_status_enabled(false);
    EXPECT_TRUE(gateway.manual_area().enabled);
    EXPECT_EQ(gateway.manual_area().caption, QStringLiteral("TCP IP manual transmission to holding registers"));
}

TEST_F(gateway_fixture, the_period_and_viewer_choices_are_written_at_once)
{
    settings.IPRefresh = 2;
    gateway.start_up();
    EXPECT_EQ(gateway.checked_refresh(), 2);
    // Choosing the entry already checked writes nothing; the file does not exist yet.
    gateway.choose_refresh(2);
    EXPECT_FALSE(dir.exists(QStringLiteral("Kestra-Logger.ini"))) << "the checked entry does nothing";
    gateway.choose_refresh(0);
    EXPECT_EQ(gateway.transmission_interval(), 600);
    EXPECT_EQ(settings.IPRefresh, 0);
    gateway.choose_refresh(1);
    EXPECT_EQ(gateway.transmission_interval(), 450);
    EXPECT_FALSE(gateway.register_view_shown());
    gateway.toggle_register_view();
    EXPECT_TRUE(gateway.register_view_shown());
    // Only the two changed entries are written, as "name= value" with CRLF line ends; the last
    // refresh choice, 1, is the one stored.
    EXPECT_EQ(dir.get(QStringLiteral("Kestra-Logger.ini")), QByteArray("[Kestra-Logger]\r\nIPRefresh= 1\r\nREGView= 1\r\n"));
}

TEST_F(gateway_fixture, manual_write_and_read_clamp_their_fields_and_values)
{
    gateway.start_up();
    // Without a connection, both manual requests are refused with the same report.
    gateway.manual_write();
    gateway.manual_read();
    EXPECT_EQ(texts, (QStringList{"Modbus TCP sends nothing: automatic connection (IPAutoC) is off", "Device not connected via TCP/IP",
                                  "Device not connected via TCP/IP"}));

    libmodbus_server server;
    gateway.set_field(&tcp_setup_fields::Txt_IPport, QString::number(server.port()));
    gateway.connect_command();
    ASSERT_TRUE(await_io([&] { return gateway.client().TCP_connected(); }));

    // Out-of-range inputs: a negative start, and values below 0, above 65535 and fractional.
    gateway.set_field(&tcp_setup_fields::Txt_sendbase, QStringLiteral("-7"));
    gateway.set_field(&tcp_setup_fields::Txt_regnumber, QStringLiteral("4"));
    for (const auto& [i, t] : {std::pair{0, "5"}, {1, "-3"}, {2, "70000"}, {3, "2.5"}})
        gateway.viewer().set_text(i, QString::fromLatin1(t));
    // The write corrects the fields and boxes before sending: the start to 0, -3 and 70000 to
    // 65535, and 2.5 to 2.
    gateway.manual_write();
    EXPECT_EQ(gateway.fields().Txt_sendbase, QStringLiteral("0"));
    EXPECT_EQ(gateway.viewer().text(1), QStringLiteral("65535"));
    EXPECT_EQ(gateway.viewer().text(3), QStringLiteral("2"));
    ASSERT_TRUE(await_io([&] { return !gateway.client().write_waiting(); }));
    EXPECT_EQ(server.registers(0, 4), words({5, 65535, 65535, 2}));

    server.set_register(65410, 4242);
    gateway.set_field(&tcp_setup_fields::Txt_sendbase, QStringLiteral("99999"));
    gateway.set_field(&tcp_setup_fields::Txt_regnumber, QStringLiteral("500"));
    // The read caps the count at 123 and moves the start down to 65410, so the request covers
    // 65410..65532.
    gateway.manual_read();
    EXPECT_EQ(gateway.fields().Txt_sendbase, QStringLiteral("65410"));
    EXPECT_EQ(gateway.fields().Txt_regnumber, QStringLiteral("123"));
    ASSERT_TRUE(await_io([&] { return texts.last() == QStringLiteral("Registers read"); }));
    EXPECT_EQ(gateway.viewer().text(0), QStringLiteral("4242"));
    // Registers the server never set read as 0.
    EXPECT_EQ(gateway.viewer().text(122), QStringLiteral("0"));
}

TEST_F(gateway_fixture, headless_status_texts_go_to_the_trace_when_they_change)
{
    kestra::test::trace_capture trace;
    // From here on, each status text goes to the trace as "TCP status: ...", but only when it
    // differs from the previous one.
    gateway.mirror_status_to_trace();
    // The same report on every try gives one line until another text comes.
    gateway.manual_read();
    gateway.manual_read();
    gateway.manual_write();
    gateway.disconnect_command();
    gateway.disconnect_command();
    gateway.manual_read();
    EXPECT_EQ(trace.lines, (QStringList{"TCP status: Device not connected via TCP/IP", "TCP status: Disconnected",
                                        "TCP status: Device not connected via TCP/IP"}));
}

TEST_F(gateway_fixture, a_register_base_outside_the_register_space_is_traced_once_and_nothing_is_sent)
{
    raw_peer peer;
    // Hand-edited settings files; the image of six systems needs 690 registers from the base.
    for (const int32_t base : {70000, 64847, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(base);
        settings.REGBase = base;
        kestra::test::trace_capture trace;
        start_automatic(peer.port(), false);
        settings.IPenaTRS = 1;
        for (int i = 0; i < 4; ++i) // a whole cycle: both systems' linear parts
            gateway.transmission_tick();
        // One trace per start-up, however many ticks follow, giving the accepted range 0..64846.
        EXPECT_EQ(trace.lines.filter(QStringLiteral("modbus: REGBase")),
                  QStringList{QStringLiteral("modbus: REGBase %1 outside 0..64846, the register image is not sent").arg(base)});
        EXPECT_FALSE(gateway.client().write_waiting());
        EXPECT_EQ(gateway.cursor().phase, 0) << "the cycle goes on without sending";
    }
    // The latest connection carried no request bytes in any round.
    ASSERT_TRUE(peer.await_connection());
    await_io([] { return false; }, 50);
    EXPECT_TRUE(peer.take_request().isEmpty());

    settings.REGBase = 64846; // the last system's link state ends at 65535
    start_automatic(peer.port(), false);
    settings.IPenaTRS = 1;
    globals.sensor_count = 6;
    // Six systems at the highest base: each linear part starts 110 registers after the last, up to
    // 64846 + 550 = 65396.
    for (int i = 0; i < 6; ++i) {
        gateway.transmission_tick();
        ASSERT_TRUE(peer.await_request(25));
        const QByteArray request = peer.take_request();
        EXPECT_EQ(request.mid(8, 2).toHex(), QByteArray::number(64846 + 110 * i, 16)) << i;
        // Echoing the first 12 request bytes with the length byte set to 6 makes a valid FC16
        // answer.
        peer.send(request.first(12).replace(5, 1, "\x06"));
        ASSERT_TRUE(await_io([&] { return !gateway.client().write_waiting(); }));
    }
}

TEST_F(gateway_fixture, a_manual_read_while_a_part_waits_is_refused_and_the_cycle_goes_on)
{
    raw_peer peer;
    start_automatic(peer.port(), false);
    settings.IPenaTRS = 1;
    gateway.transmission_tick();
    ASSERT_TRUE(peer.await_request(25));
    peer.take_request();

    // A manual read while the FC16 part waits is refused with its own report, and the part's
    // answer is still taken.
    gateway.manual_read();
    EXPECT_EQ(texts.last(), QStringLiteral("Request refused: another request is waiting"));
    peer.send(QByteArray::fromHex("00000000000601100000F35C0006"));
    ASSERT_TRUE(await_io([&] { return !gateway.client().write_waiting(); }));
    EXPECT_EQ(texts.last(), QStringLiteral("Registers written"));
    gateway.transmission_tick();
    ASSERT_TRUE(peer.await_request(25));
    EXPECT_EQ(peer.take_request().mid(8, 2), QByteArray::fromHex("F3CA")) << "system 2 follows";
}

TEST_F(gateway_fixture, ticks_pass_while_a_manual_read_waits)
{
    raw_peer peer;
    start_automatic(peer.port(), false);
    settings.IPenaTRS = 1;
    gateway.manual_read();
    ASSERT_TRUE(peer.await_request(12));
    peer.take_request();
    // Ticks while the manual read waits send nothing and leave the counter at 0.
    for (int i = 0; i < 3; ++i)
        gateway.transmission_tick();
    EXPECT_EQ(gateway.cursor().counter, 0);
    EXPECT_FALSE(gateway.client().write_waiting());

    // The words 0x000A and 0xFFF6 read as 10 and 65526.
    peer.send(QByteArray::fromHex("000000000007010304000AFFF6"));
    ASSERT_TRUE(await_io([&] { return texts.last() == QStringLiteral("Registers read"); }));
    EXPECT_EQ(gateway.viewer().text(1), QStringLiteral("65526"));
    gateway.transmission_tick();
    ASSERT_TRUE(peer.await_request(25));
    EXPECT_EQ(peer.take_request().mid(8, 2), QByteArray::fromHex("F35C")) << "system 1, nothing skipped";
}

// The one place the real timers run: they must deliver the same ticks the other tests call.
TEST(gateway_timers, qt_timers_drive_the_transmission_and_the_response_time_out)
{
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings settings;
    station_globals globals;
    sensor_channel_table channels;
    // Only one system is configured, with refresh choice 2.
    globals.sensor_count = 1;
    raw_peer peer;
    settings.IPAdr = QStringLiteral("127.0.0.1");
    settings.IPport = peer.port();
    settings.IPAutoC = 1;
    settings.IPenaTRS = 1;
    settings.IPRefresh = 2;
    // Built without tick_timer::mode::manual, unlike the fixture, so its timers fire by
    // themselves.
    modbus_gateway gateway{ini, settings, globals, channels};
    gateway.start_up();
    // Connect, the first transmission tick, the request on the wire: all without a test tick.
    ASSERT_TRUE(peer.await_request(25));
    // The peer never answers, so the response time-out fires from its own timer, latches and
    // starts the reconnection.
    ASSERT_TRUE(await_io([&] { return gateway.status().text() == QStringLiteral("Modbus Time Out"); }));
    EXPECT_TRUE(gateway.client().MB_timeout());
    EXPECT_TRUE(gateway.client().reconnect_timer_on());
}

TEST_F(gateway_fixture, the_status_box_and_the_station_hear_why_nothing_is_sent)
{
    QStringList told;
    QObject::connect(&gateway, &modbus_gateway::idle_told, [&told](const QString& reason) { told << reason; });
    kestra::test::trace_capture trace;
    settings.IPenaTRS = 1;
    gateway.start_up(); // IPAutoC missing, as in a file written from an incomplete reference
    const QString off = QStringLiteral("Modbus TCP sends nothing: automatic connection (IPAutoC) is off");
    EXPECT_EQ(told, QStringList{off});
    EXPECT_TRUE(trace.lines.contains(off));
    gateway.set_auto_connect(true);
    EXPECT_EQ(told, QStringList{off}) << "a box that makes it send tells nothing";
    // Clearing all three data boxes gives a second reason, sent to idle_told and shown in the
    // status box.
    gateway.set_linear_enabled(false);
    gateway.set_status_enabled(false);
    gateway.set_polar_enabled(false);
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(told.last().startsWith(QStringLiteral("Modbus TCP sends nothing: no data chosen")));
    EXPECT_EQ(gateway.status().text(), told.last());

    // A station that names no server does not use Modbus: its box says why, nothing else does.
    modbus_gateway unused{ini, settings, globals, channels, tick_timer::mode::manual};
    // The shared settings change after construction and before start_up, which reads them.
    settings.IPAdr.clear();
    settings.IPAutoC = 0;
    QStringList unused_told;
    QObject::connect(&unused, &modbus_gateway::idle_told, [&unused_told](const QString& reason) { unused_told << reason; });
    unused.start_up();
    EXPECT_TRUE(unused_told.isEmpty());
    EXPECT_EQ(unused.status().text(), off);
}

TEST_F(gateway_fixture, the_link_state_goes_invalid_when_the_evaluator_is_not_heard_for_the_watchdog_time)
{
    EXPECT_TRUE(gateway.link_state(0).data_valid);
    EXPECT_EQ(gateway.link_state(0).age_s, 0);
    // One millisecond short of data_valid_ms the data is still valid; reaching data_valid_ms makes
    // it invalid.
    now_ms += modbus_gateway::data_valid_ms - 1;
    EXPECT_TRUE(gateway.link_state(0).data_valid);
    now_ms += 1;
    EXPECT_FALSE(gateway.link_state(0).data_valid) << "3 s without a frame";
    // age_s counts whole seconds since the system was last heard.
    EXPECT_EQ(gateway.link_state(0).age_s, 3);
    gateway.frame_heard(0);
    EXPECT_TRUE(gateway.link_state(0).data_valid);
    // Validity also needs the channel connected and the system started, and each is checked on its
    // own.
    channels.at(0).connected = false; // the watchdog ticked
    EXPECT_FALSE(gateway.link_state(0).data_valid);
    channels.at(0).connected = true;
    globals.channel_started[0] = false; // stopped by the operator
    EXPECT_FALSE(gateway.link_state(0).data_valid);
    // Never heard since the start: no age to tell.
    EXPECT_FALSE(gateway.link_state(2).data_valid);
    EXPECT_EQ(gateway.link_state(2).age_s, age_unknown);
    // The engineer call comes from one global flag, shown here for system 5, which was never
    // heard.
    globals.engineer_call = true;
    EXPECT_TRUE(gateway.link_state(5).engineer_call);
}
