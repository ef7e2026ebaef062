#pragma once
#include "await_io.h"
#include "gateway/gateway_status.h"
#include "gateway/modbus_client.h"
#include "gateway/register_viewer.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace kestra::test {

// The client with its timers under the test's hand: every tick is called by the test. The
// status texts are collected with their colour ("Connected /green").
struct client_fixture : ::testing::Test {
    gateway_status status;
    register_viewer viewer;
    modbus_target target{QStringLiteral("127.0.0.1"), 0};
    modbus_client client{status, viewer, [this] { return target; }, tick_timer::mode::manual};
    QStringList texts;

    void SetUp() override
    {
        QObject::connect(&status, &gateway_status::changed, [this](const QString& t, uint32_t colour) {
            texts << t + QString::fromLatin1(colour == status_green ? " /green" : colour == status_red ? " /red" : " /yellow");
        });
    }

    // Connects and waits for the outcome of the attempt.
    bool connect_to(quint16 port, bool automatic = false)
    {
        target.port = port;
        automatic ? client.auto_connect() : client.TCP_connect(1);
        return await_io([&] { return !client.connect_pending(); }) && client.socket_state() == 7;
    }
    void write(int32_t start, const std::vector<int32_t>& values) { client.FC16MB_write(start, values); }
    bool await_text(const QString& text)
    {
        return await_io([&] { return !texts.isEmpty() && texts.last().startsWith(text + QStringLiteral(" /")); });
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            client.modbus_timeout_tick();
    }
    QStringList take_texts() { return std::exchange(texts, {}); }
};

} // namespace kestra::test
