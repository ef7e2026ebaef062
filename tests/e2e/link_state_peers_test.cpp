// What a SCADA and a fleet system see of a system whose Evaluator is pulled: a libmodbus server
// holds the link state after the six blocks (data valid, heartbeat, age), and the measured
// values go to 0 while the heartbeat keeps counting; both come back with the link. And one
// frame's five values read the same, each in the unit its interface names, on the panel, in the
// registers, in the MQTT message a real mosquitto delivers and in the CSV export of the log.
#include "channel/value_units.h"
#include "gateway/register_image.h"
#include "link/commands.h"
#include "mqtt/mqtt_publisher.h"
#include "platform/clock.h"
#include "station/station.h"
#include "support/csv_table.h"
#include "support/fake_serial_port.h"
#include "support/libmodbus_server.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_subscriber.h"
#include "support/recording_prompts.h"
#include "support/six_cylinder_parameters.h"
#include "support/temp_workdir.h"
#include "web/web_disk.h"
#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

constexpr int reg_base = 3000;
constexpr int link_first = reg_base + link_block_offset; // system 1: system, valid, heartbeat, age, call

QByteArray with_lrc(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

// A measurement frame: thermosignal and effective values in tenths of % alarm, speed in tenths of
// rpm, the thermo voltage in hundredths of a millivolt (offset 32768 where the Evaluator adds it).
QByteArray measurement_frame(int tsignal_tenths, int speed_tenths, int tvoltage, int teff_dc_tenths, int teff_ac_tenths)
{
    return with_lrc(":01" + hex4(32768 + tsignal_tenths) + hex4(speed_tenths) + hex4(0) + hex4(32768 + tvoltage)
                    + hex4(teff_dc_tenths) + hex4(teff_ac_tenths));
}

QByteArray ready_status_frame()
{
    return with_lrc(":08V2.31" + hex4(0x0020) + hex4(0) + "0000" + "00" + hex4(0) + hex4(0) + "00");
}

struct link_state_peers : ::testing::Test {
    temp_workdir dir;
    manual_clock clk{QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0))};
    recording_prompts prompts;
    libmodbus_server server;
    std::array<fake_serial_port*, channel_count> ports{};
    std::unique_ptr<station> st;

    void start(const QByteArray& extra = {})
    {
        dir.put(QStringLiteral("Kestra-Logger.ini"),
                crlf_lines("[Kestra-Logger]\nmax_sensors= 1\ncomport 1= 3\nlocation 1=Engine1\nautostart=1\nupd_periode= 250\n"
                           "IPAdr=127.0.0.1\nIPPort=" + QByteArray::number(server.port()) + "\nREGBase= " + QByteArray::number(reg_base)
                           + "\nIPAutoC= 1\nIPenaTRS= 1\nIPsysstat= 1\nIPpolar= 1\nIPRefresh= 2\n" + extra));
        st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
            auto p = std::make_unique<fake_serial_port>();
            ports[static_cast<size_t>(slot)] = p.get();
            return p;
        });
        ASSERT_TRUE(st->start_up());
        ASSERT_TRUE(st->globals().channel_started[0]);
        ports[0]->receive(six_cylinder_parameter_frame());
    }
    uint16_t reg(int address) const { return server.registers(address, 1).at(0); }
    // Waits until the register holds the value; a deadline only bounds a failure.
    bool register_becomes(int address, uint16_t value) const
    {
        return QTest::qWaitFor([&] { return reg(address) == value; }, 15000);
    }
    void TearDown() override
    {
        if (st) {
            st->request_close(true);
            if (st->publisher())
                st->publisher()->stop();
        }
    }
};

TEST_F(link_state_peers, a_pulled_evaluator_reads_as_no_valid_data_within_the_watchdog_time_and_comes_back)
{
    ASSERT_TRUE(server.ok());
    start();
    ports[0]->receive(ready_status_frame());
    ports[0]->receive(measurement_frame(421, 7430, 303, 175, 92));
    ASSERT_TRUE(register_becomes(link_first + 1, 1)) << "data valid while the Evaluator is heard";
    ASSERT_TRUE(register_becomes(reg_base + 2, 743));
    EXPECT_EQ(reg(reg_base + 7) & status_ready_bit, status_ready_bit);
    EXPECT_EQ(reg(reg_base + 9), 0) << "the status block is three registers again";

    // Pulled: no frame comes any more. Before the watchdog has even ticked, the age alone ends
    // the data's validity once it reaches the watchdog's 3 s.
    ports[0]->unplug();
    clk.advance_ms(modbus_gateway::data_valid_ms);
    ASSERT_TRUE(register_becomes(link_first + 1, 0));
    ASSERT_TRUE(register_becomes(reg_base + 2, 0));
    for (int offset = 1; offset <= 5; ++offset)
        EXPECT_TRUE(register_becomes(reg_base + offset, 0)) << "measurement register " << offset;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (reg(reg_base + 7) & status_ready_bit) == 0; }, 15000)) << "not ready any more";
    EXPECT_GE(reg(link_first + 3), 3) << "the age in seconds";
    // The station goes on: its heartbeat counts the cycles.
    const uint16_t beat = reg(link_first + 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return uint16_t(reg(link_first + 2) - beat) >= 2; }, 15000));
    EXPECT_EQ(reg(link_first + 1), 0);

    // Plugged in again: the next frames make the data valid, and the values come back.
    st->reopen_tick(0);
    ports[0]->receive(ready_status_frame());
    ports[0]->receive(measurement_frame(400, 7200, 290, 150, 80));
    EXPECT_TRUE(register_becomes(link_first + 1, 1));
    EXPECT_TRUE(register_becomes(reg_base + 2, 720));
    EXPECT_TRUE(register_becomes(reg_base + 3, 290));
    EXPECT_EQ(reg(link_first + 3), 0);
}

TEST_F(link_state_peers, one_frame_reads_the_same_on_the_panel_the_registers_mqtt_and_the_csv)
{
    ASSERT_TRUE(server.ok());
    mosquitto_broker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    mqtt_subscriber watcher({broker.port(), QString::fromLatin1(mosquitto_broker::user), QString::fromLatin1(mosquitto_broker::password),
                             {}, QStringLiteral("kestra-one-truth")},
                            QStringLiteral("kestra/ship7/sys1/measurement"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.subscribed(); }, 10000));
    start("[MQTT]\nenabled=1\nhost=127.0.0.1\nport=" + QByteArray::number(broker.port()) + "\nusername=" + mosquitto_broker::user
          + "\npassword=" + mosquitto_broker::password + "\nstation=ship7\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->publisher() && st->publisher()->broker_connected(); }, 15000));

    // 42.1 % alarm rounds to 42, 1003 rpm (whatever the chart's RPM /10), 2.98 mV, 17.5 rounds
    // to 18 (half to even), 9.2 to 9.
    ports[0]->receive(measurement_frame(421, 10030, 298, 175, 92));
    const double expected[] = {42, 1003, 2.98, 18, 9};

    // The panel.
    st->chart_refresh_tick();
    const panel_model& panel = st->panels().at(0);
    EXPECT_EQ(panel.digi_Thermo, expected[0]);
    EXPECT_EQ(panel.dig_drehzahl, expected[1]);
    EXPECT_DOUBLE_EQ(panel.t_mv, expected[2]);

    // The registers: whole numbers in the units the register table names.
    ASSERT_TRUE(register_becomes(reg_base + 2, 1003));
    for (size_t i = 0; i < measurement_units.size(); ++i)
        EXPECT_DOUBLE_EQ(physical_value(measurement_units[i], reg(reg_base + 1 + int(i))), expected[i]) << measurement_units[i].name;

    // MQTT, as a subscriber of the broker receives it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.messages().empty(); }, 15000));
    const QJsonObject values = QJsonDocument::fromJson(watcher.messages().back().payload).object()[QStringLiteral("values")].toObject();
    for (size_t i = 0; i < measurement_units.size(); ++i) {
        const QJsonObject v = values[unit_text(measurement_units[i].name)].toObject();
        EXPECT_DOUBLE_EQ(v[QStringLiteral("value")].toDouble(), expected[i]) << measurement_units[i].name;
        EXPECT_EQ(v[QStringLiteral("unit")].toString(), unit_text(measurement_units[i].unit));
    }

    // The CSV export of the log: each column named with its unit.
    const QStringList logs = QDir(dir.file(QStringLiteral("Engine1"))).entryList({QStringLiteral("*.xlg")});
    ASSERT_EQ(logs.size(), 1);
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(write_day_csv({dir.file(QStringLiteral("Engine1/") + logs[0])}, csv));
    const auto rows = parse_csv(csv.data());
    ASSERT_TRUE(rows && rows->size() >= 2) << csv.data().toStdString();
    const csv_row& head = rows->front();
    const csv_row& last = rows->back();
    for (size_t i = 0; i < measurement_units.size(); ++i) {
        const QString column = unit_text(measurement_units[i].name) + QStringLiteral(" [") + unit_text(measurement_units[i].unit)
                               + QLatin1Char(']');
        const auto at = std::find(head.begin(), head.end(), column);
        ASSERT_NE(at, head.end()) << column.toStdString() << " in " << csv.data().left(200).toStdString();
        EXPECT_DOUBLE_EQ(last[size_t(at - head.begin())].toDouble(), expected[i]) << column.toStdString();
    }
}

} // namespace
