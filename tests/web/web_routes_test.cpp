/*
 * Checks the view's HTTP routes from the local machine, where the default fixture needs no login.
 * A parameterised table pairs a method and target with the status they must get. It covers query
 * ranges, unknown systems, path escapes, raw and percent-encoded, and refused methods. Further
 * tests check the Allow header, that HEAD matches GET without a body, and the JSON of /api/state
 * built from the fake source and the feed.
 */
#include "web_fixture.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

struct route_case {
    const char* method;
    const char* target;
    int status;
};

// gtest prints each table row as method, target and expected status, so a failing row can be found
// by name.
void PrintTo(const route_case& c, std::ostream* os) { *os << c.method << ' ' << c.target << " -> " << c.status; }

class web_routes_from_loopback : public ::testing::TestWithParam<route_case> {};

// From the station's own machine every GET route answers without a login; nothing but the login
// is anything but GET; no address reaches outside what the station lists.
TEST_P(web_routes_from_loopback, answers_with_the_status_of_the_table)
{
    web_fixture f;
    const route_case& c = GetParam();
    const http_response r = http_request(f.port(), c.method, c.target);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
}

// Each row builds its own fixture and sends one request without a body or extra headers.
INSTANTIATE_TEST_SUITE_P(
    table, web_routes_from_loopback,
    ::testing::Values(route_case{"GET", "/api/state", 200}, route_case{"GET", "/login", 200},
                      route_case{"GET", "/api/trend?system=1&span=3600&width=800", 200},
                      route_case{"GET", "/api/trend?system=2&span=86400&width=390", 200},
                      route_case{"GET", "/api/trend?system=1&span=60&width=800", 400},
                      route_case{"GET", "/api/trend?system=1&span=3600&width=0", 400},
                      route_case{"GET", "/api/trend?system=1&span=3600&width=99999", 400},
                      route_case{"GET", "/api/trend?system=3&span=3600&width=800", 404},
                      route_case{"GET", "/api/trend?system=7&span=3600&width=800", 404},
                      route_case{"GET", "/api/trend?system=x&span=3600&width=800", 404},
                      route_case{"GET", "/api/bars?system=1", 200}, route_case{"GET", "/api/bars?system=0", 404},
                      route_case{"GET", "/api/polar?system=2", 200}, route_case{"GET", "/api/polar", 404},
                      route_case{"GET", "/api/logs", 200}, route_case{"GET", "/api/logs/1/2026-12-13.csv", 404},
                      route_case{"GET", "/api/logs/3/2026-12-13.csv", 404}, route_case{"GET", "/api/logs/1/2026-13-45.csv", 404},
                      route_case{"GET", "/api/logs/1/../../etc/passwd", 404},
                      route_case{"GET", "/api/logs/1/%2e%2e%2f%2e%2e%2fetc%2fpasswd", 404},
                      route_case{"GET", "/api/logs/1/2026-12-13.csv/../../x", 404},
                      route_case{"GET", "/api/events/2026-12-13", 404}, route_case{"GET", "/api/events/../../etc/passwd", 404},
                      route_case{"GET", "/api/events/yesterday", 404}, route_case{"GET", "/assets/../x", 404},
                      route_case{"GET", "/assets/%2e%2e/x", 404}, route_case{"GET", "/assets/.hidden", 404},
                      route_case{"GET", "/assets/nothing.js", 404}, route_case{"GET", "/etc/passwd", 404},
                      route_case{"GET", "/ws", 400}, route_case{"POST", "/api/state", 405}, route_case{"PUT", "/api/state", 405},
                      route_case{"DELETE", "/api/logs", 405}, route_case{"PATCH", "/", 405}, route_case{"OPTIONS", "/api/trend", 405},
                      route_case{"HEAD", "/api/state", 200},
                      route_case{"HEAD", "/", 200}, route_case{"HEAD", "/assets/icon.svg", 200}, route_case{"HEAD", "/login", 200},
                      route_case{"HEAD", "/api/logs/1/2026-12-13.csv", 404}, route_case{"HEAD", "/etc/passwd", 404}, route_case{"PUT", "/login", 405}, route_case{"DELETE", "/login", 405},
                      route_case{"POST", "/ws", 405}, route_case{"POST", "/assets/app.js", 405},
                      route_case{"POST", "/api/logs/1/2026-12-13.csv", 405}));

// The Allow header lists exactly what the route takes. For /login that adds POST to GET and HEAD.
TEST(web_routes, a_method_refused_names_what_the_route_allows)
{
    web_fixture f;
    EXPECT_EQ(http_request(f.port(), "POST", "/api/state").headers.value("allow"), "GET, HEAD");
    EXPECT_EQ(http_request(f.port(), "DELETE", "/login").headers.value("allow"), "GET, HEAD, POST");
}

// HEAD is GET without the body: the same status and headers, the length of what GET sends.
TEST(web_routes, head_answers_as_get_without_the_body)
{
    web_fixture f;
    for (const char* target : {"/", "/assets/icon.svg", "/assets/icon-alarm.svg", "/api/state"}) {
        const http_response get = http_request(f.port(), "GET", target);
        const http_response head = http_request(f.port(), "HEAD", target);
        EXPECT_EQ(head.status, 200) << target;
        EXPECT_TRUE(head.body.isEmpty()) << target;
        EXPECT_EQ(head.headers.value("content-type"), get.headers.value("content-type")) << target;
        // Content-Length on HEAD must equal the size of the body that GET actually sends.
        EXPECT_EQ(head.headers.value("content-length").toLongLong(), get.body.size()) << target;
    }
}

TEST(web_routes, state_holds_panels_alarms_and_the_last_status_lines)
{
    web_fixture f;
    f.source.panels[0].insert(QStringLiteral("speed"), 512);
    f.source.alarms.append(QJsonObject{{QStringLiteral("system"), 1}, {QStringLiteral("text"), QStringLiteral("Main alarm DC")}});
    for (int i = 0; i < 130; ++i)
        f.feed->status_line(QStringLiteral("line %1").arg(i));
    const http_response r = http_request(f.port(), "GET", "/api/state");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // The station name and the six panels come from the fixture's fake source.
    EXPECT_EQ(o.value(QStringLiteral("station")).toString(), QStringLiteral("test-station"));
    const QJsonArray panels = o.value(QStringLiteral("panels")).toArray();
    ASSERT_EQ(panels.size(), 6);
    EXPECT_EQ(panels[0].toObject().value(QStringLiteral("speed")).toInt(), 512);
    // Panels are numbered from 1, so the sixth entry names system 6.
    EXPECT_EQ(panels[5].toObject().value(QStringLiteral("system")).toInt(), 6);
    EXPECT_EQ(o.value(QStringLiteral("alarms")).toArray().size(), 1);
    const QJsonArray status = o.value(QStringLiteral("status")).toArray();
    ASSERT_EQ(status.size(), 100);
    EXPECT_EQ(status.first().toString(), QStringLiteral("line 30"));
    EXPECT_EQ(status.last().toString(), QStringLiteral("line 129"));
}

} // namespace
} // namespace kestra::test
