/*
 * Tests the view's log and event downloads against files written by the real log writer in a
 * log_fixture. A day of records comes as a chunked CSV with an attachment name, HEAD answers
 * without a body, and event lines come by day. Cells that would start a formula are quoted, and
 * stalled downloads are capped per client.
 */
#include "logging/log_fixture.h"
#include "support/raw_client.h"
#include "web_fixture.h"
#include <QJsonDocument>
#include <optional>

namespace kestra::test {
namespace {

// Logs written by the station's own log writer, served by the view.
struct web_downloads : log_fixture {
    // Empty until serve, so the server only starts once the records are written.
    std::optional<web_fixture> web;

    void serve(const QString& location = QStringLiteral("Engine1"))
    {
        web.emplace();
        // System 1's logs are read from the path named after its location.
        web->source.places = {{1, dir.file(location), location}};
        web->source.event_path = dir.file(QStringLiteral("KS_all_events.txt"));
    }
    void record(int hour, int minute, int second, int day, int32_t speed)
    {
        // Sets the clock and channel 0's speed, then writes one record at that time.
        at(hour, minute, second, day);
        channels[0].speed = speed;
        log.write_log_record(0, 1);
    }
    // The table's rows of measurements (not its column row).
    static QList<QByteArray> rows(const QByteArray& body)
    {
        QList<QByteArray> out;
        for (const QByteArray& line : body.split('\n'))
            if (line.startsWith("2019-06-"))
                out << line;
        return out;
    }
};

TEST_F(web_downloads, a_days_logs_come_as_the_csv_export_in_chunks)
{
    configure(0, QStringLiteral("Engine1"));
    start_logging(0);
    record(14, 3, 27, 25, 500);
    record(14, 3, 28, 25, 510);
    // The records one second before and after midnight fall on different days: three rows for the
    // first day, one for the next, and a 404 for the day after.
    record(23, 59, 59, 25, 520);
    record(0, 0, 1, 26, 530);
    serve();

    const http_response day = http_request(web->port(), "GET", "/api/logs/1/2019-06-25.csv");
    ASSERT_EQ(day.status, 200);
    EXPECT_EQ(day.headers.value("transfer-encoding"), "chunked");
    EXPECT_TRUE(day.headers.value("content-type").startsWith("text/csv"));
    EXPECT_TRUE(day.headers.value("content-disposition").contains("system1-2019-06-25.csv"));
    const QList<QByteArray> lines = rows(day.body);
    ASSERT_EQ(lines.size(), 3) << day.body.toStdString();
    EXPECT_TRUE(lines[0].startsWith("2019-06-25T14:03:27"));
    EXPECT_TRUE(lines[2].startsWith("2019-06-25T23:59:59"));
    // The middle row carries the speed 510.
    EXPECT_NE(lines[1].indexOf(",510"), -1) << lines[1].toStdString();

    EXPECT_EQ(rows(http_request(web->port(), "GET", "/api/logs/1/2019-06-26.csv").body).size(), 1);
    EXPECT_EQ(http_request(web->port(), "GET", "/api/logs/1/2019-06-27.csv").status, 404);

    // HEAD asks whether a download is there: the headers of GET, nothing of the file.
    const http_response head = http_request(web->port(), "HEAD", "/api/logs/1/2019-06-25.csv");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-disposition"), day.headers.value("content-disposition"));
    EXPECT_TRUE(head.body.isEmpty()) << head.body.toStdString();
    EXPECT_EQ(http_request(web->port(), "HEAD", "/api/logs/1/2019-06-27.csv").status, 404);

    const http_response list = http_request(web->port(), "GET", "/api/logs");
    ASSERT_EQ(list.status, 200);
    const QJsonArray systems = QJsonDocument::fromJson(list.body).object().value(QStringLiteral("systems")).toArray();
    ASSERT_EQ(systems.size(), 1);
    // Days with logs are listed newest first.
    EXPECT_EQ(systems[0].toObject().value(QStringLiteral("days")).toArray(),
              (QJsonArray{QStringLiteral("2019-06-26"), QStringLiteral("2019-06-25")}));
}

TEST_F(web_downloads, a_long_day_streams_whole_through_a_slow_reader)
{
    configure(0, QStringLiteral("Engine1"));
    start_logging(0);
    // More than the pipe and the socket hold at once: the maker waits for the reader.
    for (int i = 0; i < 20000; ++i)
        record(1 + i / 3600, (i / 60) % 60, i % 60, 25, 400 + i % 100);
    serve();
    const http_response day = http_request(web->port(), "GET", "/api/logs/1/2019-06-25.csv", {}, {}, {}, 60000);
    ASSERT_EQ(day.status, 200);
    EXPECT_GT(day.body.size(), 512 * 1024);
    EXPECT_EQ(rows(day.body).size(), 20000);
}

TEST_F(web_downloads, an_event_day_is_the_lines_of_that_day)
{
    // Lines keep their CRLF and only the day asked for is returned; a byte outside ASCII in the
    // file reaches the reply as a two-byte sequence. The listing counts three event days.
    dir.put(QStringLiteral("KS_all_events.txt"), crlf_lines("##;06-24-2019;23:59:59;Kestra Logger software started !\n"
                                                            "##;06-25-2019;00:00:01;Mainalarm DC Sensor 1\n"
                                                            "##;06-25-2019;10:00:00;Temperatur \xfc" "ber\n"
                                                            "##;06-26-2019;00:00:00;Kestra Logger software stopped !\n"));
    serve();
    const http_response day = http_request(web->port(), "GET", "/api/events/2019-06-25");
    ASSERT_EQ(day.status, 200);
    EXPECT_EQ(day.body, QByteArray("##;06-25-2019;00:00:01;Mainalarm DC Sensor 1\r\n##;06-25-2019;10:00:00;Temperatur \xc3\xbc" "ber\r\n"));
    EXPECT_EQ(http_request(web->port(), "GET", "/api/events/2019-06-23").status, 404);
    const http_response list = http_request(web->port(), "GET", "/api/logs");
    EXPECT_EQ(QJsonDocument::fromJson(list.body).object().value(QStringLiteral("events")).toArray().size(), 3);
}

TEST_F(web_downloads, text_that_would_start_a_formula_comes_as_text)
{
    // The location is written into the CSV; with a leading apostrophe, no cell begins with the
    // equals sign, neither after a comma nor at a line start.
    configure(0, QStringLiteral("=2+5"));
    start_logging(0);
    record(14, 3, 27, 25, 500);
    serve(QStringLiteral("=2+5"));
    const http_response day = http_request(web->port(), "GET", "/api/logs/1/2019-06-25.csv");
    ASSERT_EQ(day.status, 200);
    EXPECT_TRUE(day.body.contains("'=2+5")) << day.body.toStdString();
    EXPECT_FALSE(day.body.contains(",=2+5"));
    EXPECT_FALSE(day.body.contains("\n=2+5"));
}

TEST_F(web_downloads, two_stalled_downloads_per_client_at_most_and_the_rest_of_the_view_still_answers)
{
    configure(0, QStringLiteral("Engine1"));
    start_logging(0);
    // Several MB: far more than the socket buffers of a client that reads nothing.
    for (int i = 0; i < 40000; ++i)
        record(i / 3600, (i / 60) % 60, i % 60, 25, 400 + i % 100);
    serve();
    const QByteArray ask = "GET /api/logs/1/2019-06-25.csv HTTP/1.1\r\nHost: localhost\r\n\r\n";
    std::vector<std::unique_ptr<raw_client>> stalled;
    for (int i = 0; i < 2; ++i) {
        stalled.push_back(std::make_unique<raw_client>(web->port(), QHostAddress::LocalHost, 4096));
        stalled.back()->send_some(ask);
        // Waits until each client has seen status 200, so both downloads are running, then leaves
        // them unread.
        ASSERT_TRUE(await_io([&] { return first_status(stalled.back()->received()) == 200; }));
    }
    // All clients come from localhost, so a third download at once is refused with 429 while other
    // requests are still answered.
    EXPECT_EQ(http_request(web->port(), "GET", "/api/logs/1/2019-06-25.csv").status, 429) << "a third at once";
    EXPECT_EQ(http_request(web->port(), "GET", "/api/state").status, 200) << "the rest of the view is not blocked";

    // Clients that go away free their places.
    stalled.clear();
    const http_response whole = http_request(web->port(), "GET", "/api/logs/1/2019-06-25.csv", {}, {}, {}, 60000);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(rows(whole.body).size(), 40000);
}

} // namespace
} // namespace kestra::test
