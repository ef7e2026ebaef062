#pragma once
#include <QString>
#include <array>
#include <optional>

namespace kestra {

enum class web_route { page, asset, login_form, login, logout, state, trend, bars, polar, logs, log_csv, event_day, socket };

// Every route of the browser view in one table: nothing but GET (and HEAD with it), except the
// login and the logout. A path the table does not hold is 404; a path it holds with another
// method is 405.
struct web_route_rule {
    const char* method;
    const char* path;
    bool prefix;      // path is the start of the address (what follows is checked by the route)
    web_route route;
    bool needs_login; // from any address but loopback
    const char* reads;
};

inline constexpr std::array<web_route_rule, 13> web_routes{{
    {"GET", "/", false, web_route::page, true, "the page, from the station's resources"},
    {"GET", "/assets/", true, web_route::asset, true, "a file of the page, from the station's resources by name"},
    {"GET", "/login", false, web_route::login_form, false, "the login form"},
    {"POST", "/login", false, web_route::login, false, "form fields user and password; answers a session cookie"},
    {"POST", "/logout", false, web_route::logout, false, "the session cookie; ends that session and its live feed"},
    {"GET", "/api/state", false, web_route::state, true, "the six panels, the alarm list, the last status lines"},
    {"GET", "/api/trend", false, web_route::trend, true, "a system's trend history, reduced to a width"},
    {"GET", "/api/bars", false, web_route::bars, true, "a system's per-cylinder values"},
    {"GET", "/api/polar", false, web_route::polar, true, "a system's polar curve"},
    {"GET", "/api/logs", false, web_route::logs, true, "the days of each system's logs and of the event file"},
    {"GET", "/api/logs/", true, web_route::log_csv, true, "one system's logs of one day as CSV, streamed"},
    {"GET", "/api/events/", true, web_route::event_day, true, "one day of the event file, streamed"},
    {"GET", "/ws", false, web_route::socket, true, "the live feed (WebSocket)"},
}};

struct route_match {
    const web_route_rule* rule = nullptr; // null: no route for this method
    bool path_known = false;              // some route has this path (405 rather than 404)
};

route_match match_route(const QString& method, const QString& path);

} // namespace kestra
