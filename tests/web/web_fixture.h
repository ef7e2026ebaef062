/*
 * Test scaffolding for the web view: fake_web_source answers every web_source query from public
 * fields a test sets, and web_fixture wires that source, a web_feed and a started web_server to
 * one manual clock.
 */
#pragma once
#include "support/await_io.h"
#include "support/http_client.h"
#include "web/web_feed.h"
#include "web/web_server.h"
#include "web/web_source.h"
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

namespace kestra::test {

// A station as the view reads it, with values a test sets.
class fake_web_source final : public web_source {
public:
    // Systems 1 to installed_count report installed; the rest do not.
    int installed_count = 2;
    // Entry s is system s + 1.
    std::array<QJsonObject, 6> panels;
    QJsonArray alarms;
    std::vector<web_log_place> places;
    QString event_path;

    fake_web_source()
    {
        // Each panel starts with a location, speed 0 and stale set.
        for (int s = 0; s < 6; ++s)
            panels[s] = {{QStringLiteral("location"), QStringLiteral("Engine %1").arg(s + 1)},
                         {QStringLiteral("speed"), 0},
                         {QStringLiteral("stale"), true}};
    }
    QString station_name() const override { return QStringLiteral("test-station"); }
    QJsonArray systems() const override
    {
        QJsonArray out;
        for (int s = 1; s <= 6; ++s)
            out.append(QJsonObject{{QStringLiteral("system"), s}, {QStringLiteral("installed"), installed(s)}});
        return out;
    }
    bool installed(int system) const override { return system >= 1 && system <= installed_count; }
    QJsonObject panel_view(int system) const override { return panels[system - 1]; }
    QJsonArray alarm_rows() const override { return alarms; }
    // bars, polar and trend echo their arguments, so a test can tell which system a message came
    // from.
    QJsonObject bars(int system) const override { return {{QStringLiteral("cylinders"), system}}; }
    QJsonObject polar(int system) const override { return {{QStringLiteral("thermo"), QJsonArray{system}}}; }
    QJsonObject trend(int system, int span_s, int width) const override
    {
        return {{QStringLiteral("system"), system}, {QStringLiteral("span"), span_s}, {QStringLiteral("width"), width}};
    }
    std::vector<web_log_place> log_places() const override { return places; }
    QString event_file_path() const override { return event_path; }
};

// The station's view on 127.0.0.1 with a manual monotonic clock.
struct web_fixture {
    fake_web_source source;
    // Read by the clock that both feed and server use; tests move it by hand.
    qint64 now = 1000000;
    std::vector<QString> events;
    std::unique_ptr<web_feed> feed;
    // The server is built over *feed and, with members destroyed in reverse order, goes before it.
    std::unique_ptr<web_server> server;

    explicit web_fixture(web_settings settings = {});
    quint16 port() const { return server->port(); }
};

// name:hash for the users setting.
QString user_entry(const QString& name, const QString& password);

} // namespace kestra::test
