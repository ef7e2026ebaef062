/*
 * Builds the feed and the server over the fixture's fake source, both reading the fixture's manual
 * clock, with event lines collected in events.
 */
#include "web_fixture.h"
#include "config/password.h"

namespace kestra::test {

web_fixture::web_fixture(web_settings settings)
{
    settings.enabled = true;
    // Port 0 lets the system pick a free port, which port() reads back.
    settings.port = 0;
    const auto clock = [this] { return now; };
    feed = std::make_unique<web_feed>(source, clock);
    server = std::make_unique<web_server>(settings, source, *feed,
                                          web_server::hooks{clock, [this](const QString& line) { events.push_back(line); }, {}});
    if (!server->start())
        throw std::runtime_error("web server did not start");
}

QString user_entry(const QString& name, const QString& password) { return name + QLatin1Char(':') + hash_password(password, 1000); }

} // namespace kestra::test
