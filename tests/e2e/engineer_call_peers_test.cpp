// The engineer call as the plant's peers see it: Debian's mosquitto hands the retained
// engineer_call message to whoever subscribes, and a libmodbus server holds the call in the
// link state of each system, after the six blocks.
#include "link/commands.h"
#include "mqtt/mqtt_publisher.h"
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/libmodbus_server.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_subscriber.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// Written below as REGBase in the settings, so the register addresses the station writes and the
// ones read back from the server share this base.
constexpr int reg_base = 2000;
// System 1's link state from REGBase + 660: system, data valid, heartbeat, age, engineer call.
constexpr int call_register = reg_base + 660 + 4;
// Each system's link state takes five registers, so system 2's engineer call sits at 2664 + 5 =
// 2669.
constexpr int link_registers_per_system = 5;

QByteArray status_frame(int32_t word1)
{
    const QByteArray body = ":08V2.31" + hex4(word1) + hex4(0) + "0000" + "00" + hex4(0) + hex4(0) + "00";
    // The LRC is taken over the whole body, leading colon included, and the frame ends in CR LF.
    return body + compute_lrc(body) + "\r\n";
}

struct engineer_call_peers : ::testing::Test {
    temp_workdir dir;
    // The clock moves only when the test advances it, so the 30 s call delay passes without
    // waiting.
    manual_clock clk{QDateTime(QDate(2026, 12, 13), QTime(18, 0, 0))};
    recording_prompts prompts;
    mosquitto_broker broker;
    libmodbus_server server;
    // Filled by the port factory given to the station, indexed by slot; the station owns the ports
    // these point to.
    std::array<fake_serial_port*, channel_count> ports{};
    // Declared last, so it is destroyed first, before the server and broker it talks to.
    std::unique_ptr<station> st;

    mqtt_subscriber::options subscriber_options(const char* id) const
    {
        // Each subscriber passes its own client id, since a broker drops an earlier connection
        // that uses the same id.
        return {broker.port(), QString::fromLatin1(mosquitto_broker::user), QString::fromLatin1(mosquitto_broker::password), {},
                QString::fromLatin1(id)};
    }
    // The engineer_call messages a subscriber holds: "active" of each, in arrival order.
    static QList<bool> calls(const mqtt_subscriber& s, bool retained_only = false)
    {
        QList<bool> out;
        for (const received_message& m : s.messages())
            if (m.topic == "kestra/ship7/engineer_call" && (!retained_only || m.retained))
                out << QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("active")).toBool();
        return out;
    }
};

TEST_F(engineer_call_peers, the_call_reaches_the_broker_retained_and_the_register_of_every_status_block)
{
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    ASSERT_TRUE(server.ok());
    // Subscribed before the station starts, so it sees each live publish in order.
    mqtt_subscriber watcher(subscriber_options("kestra-call-watcher"), QStringLiteral("kestra/ship7/#"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.subscribed(); }, 10000));
    dir.put(QStringLiteral("Kestra-Logger.ini"),
            crlf_lines("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\nlocation 1=Engine1\nIPAdr=127.0.0.1\n"
                       "IPPort=" + QByteArray::number(server.port()) + "\nREGBase= " + QByteArray::number(reg_base)
                       + "\nIPAutoC= 1\nIPsysstat= 1\nIPRefresh= 2\n[Alarms]\ncall_after_s= 30\n[MQTT]\nenabled=1\n"
                         "host=127.0.0.1\nport=" + QByteArray::number(broker.port()) + "\nusername=" + mosquitto_broker::user
                       + "\npassword=" + mosquitto_broker::password + "\ntopic_prefix=kestra\nstation=ship7\n"));
    st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
        auto p = std::make_unique<fake_serial_port>();
        ports[static_cast<size_t>(slot)] = p.get();
        return p;
    });
    ASSERT_TRUE(st->start_up());
    ASSERT_EQ(st->open_port(0), 0);
    // The link states go out with the call at 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.registers(call_register - 4, 1)[0] == 1; }, 15000));
    EXPECT_EQ(server.registers(call_register, 1)[0], 0);

    // The status word fed to system 1 here is what starts the count toward the call.
    ports[0]->receive(status_frame(0x0002));
    // 30000 ms is exactly call_after_s= 30 from the settings, so the next tick raises the call.
    clk.advance_ms(30000);
    st->alarm_tick();
    ASSERT_TRUE(st->alarms().engineer_call());
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls(watcher) == QList<bool>{true}; }, 15000));
    // The call is held in every system's link state, not only in that of the system that raised
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return server.registers(call_register, 1)[0] == 1 && server.registers(call_register + link_registers_per_system, 1)[0] == 1;
    }, 15000)) << "in the link state of both systems";

    // Somebody who looks only now learns at once that the engineers are called.
    {
        mqtt_subscriber late(subscriber_options("kestra-call-late"), QStringLiteral("kestra/ship7/engineer_call"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls(late, true) == QList<bool>{true}; }, 10000));
    }

    // Acknowledging system 1 clears the call, so the watcher ends with true then false.
    st->alarms().acknowledge_system(1, QStringLiteral("operator"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls(watcher) == QList<bool>{true, false}; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.registers(call_register, 1)[0] == 0; }, 15000));
    // A subscriber arriving after the clear must receive false, so the retained true was replaced
    // rather than left.
    mqtt_subscriber later(subscriber_options("kestra-call-later"), QStringLiteral("kestra/ship7/engineer_call"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls(later, true) == QList<bool>{false}; }, 10000));
    // The station closes and the publisher stops while the broker is still running.
    st->request_close(true);
    if (st->publisher())
        st->publisher()->stop();
}

} // namespace
