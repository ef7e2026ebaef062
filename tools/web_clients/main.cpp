// kestra-web-clients: opens N WebSocket clients on a station's browser view and after a given
// time reports what they saw: messages and bytes per client and second, and how long a trend
// value took from the station's stamp (taken at its chart refresh, within one refresh period of
// the frame) to the client, as median, p95 and worst. Station and clients share the machine's
// wall clock. Used by tools/load-test --web N.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// greeted is set by any text message, even before measuring starts; closed is set by a disconnect
// at any time.
struct client_figures {
    qint64 bytes = 0;
    qint64 messages = 0;
    bool greeted = false;
    bool closed = false;
};

double percentile(std::vector<qint64>& v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return static_cast<double>(v[i]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Browser view load: N feed clients"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("url"), QStringLiteral("Feed address."), QStringLiteral("url"), QStringLiteral("ws://127.0.0.1:8080/ws")});
    parser.addOption({QStringLiteral("clients"), QStringLiteral("Number of clients."), QStringLiteral("n"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("duration"), QStringLiteral("Seconds to listen after all are greeted."), QStringLiteral("s"), QStringLiteral("60")});
    parser.process(app);
    // Values below 1, and text toInt cannot read (which gives 0), become 1.
    const int count = std::max(1, parser.value(QStringLiteral("clients")).toInt());
    const int duration_s = std::max(1, parser.value(QStringLiteral("duration")).toInt());
    const QUrl url(parser.value(QStringLiteral("url")));

    std::vector<std::unique_ptr<QWebSocket>> sockets;
    std::vector<client_figures> figures(static_cast<size_t>(count));
    std::vector<qint64> delays;
    bool measuring = false;
    qint64 started_ms = 0;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<QWebSocket>();
        client_figures& f = figures[static_cast<size_t>(i)];
        // The lambda keeps references into figures, delays and measuring; figures is sized before
        // the loop and never resized, so f stays valid.
        QObject::connect(s.get(), &QWebSocket::textMessageReceived, [&f, &delays, &measuring](const QString& m) {
            f.greeted = true;
            if (!measuring)
                return;
            const QByteArray bytes = m.toUtf8();
            f.bytes += bytes.size();
            ++f.messages;
            const QJsonObject o = QJsonDocument::fromJson(bytes).object();
            // Milliseconds from the station's stamp "t" to this machine's clock now. Text that
            // does not parse gives an empty object, so such a message counts only its bytes.
            if (o.value(QStringLiteral("type")).toString() == QLatin1String("trend"))
                delays.push_back(QDateTime::currentMSecsSinceEpoch() - o.value(QStringLiteral("t")).toInteger());
        });
        QObject::connect(s.get(), &QWebSocket::disconnected, [&f] { f.closed = true; });
        s->open(url);
        sockets.push_back(std::move(s));
    }

    QTimer start_check;
    start_check.setInterval(100);
    int waited = 0;
    // Every 100 ms this checks whether every client has had a first message. After 300 ticks
    // (about 30 s) measuring starts anyway, and the report then shows how many were greeted.
    QObject::connect(&start_check, &QTimer::timeout, [&] {
        ++waited;
        const bool all = std::all_of(figures.begin(), figures.end(), [](const client_figures& f) { return f.greeted; });
        if (!all && waited < 300)
            return;
        start_check.stop();
        measuring = true;
        started_ms = QDateTime::currentMSecsSinceEpoch();
        QTimer::singleShot(duration_s * 1000, &app, [&] {
            // The elapsed time is measured rather than taken from duration_s, so the rates use the
            // span that really passed.
            const double seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - started_ms) / 1000.0;
            qint64 worst_bytes = 0;
            qint64 total_bytes = 0;
            int closed = 0;
            int greeted = 0;
            for (const client_figures& f : figures) {
                worst_bytes = std::max(worst_bytes, f.bytes);
                total_bytes += f.bytes;
                closed += f.closed ? 1 : 0;
                greeted += f.greeted ? 1 : 0;
            }
            // A copy, because percentile sorts its argument.
            std::vector<qint64> d = delays;
            std::printf("web clients: %d of %d greeted, %d closed early; over %.0f s each got %.1f kB/s on average, %.1f kB/s at most\n",
                        greeted, count, closed, seconds, static_cast<double>(total_bytes) / count / seconds / 1000.0,
                        static_cast<double>(worst_bytes) / seconds / 1000.0);
            std::printf("web clients: trend value from the station's stamp to a client: median %.0f ms, p95 %.0f ms, worst %.0f ms (%zu values)\n",
                        percentile(d, 0.5), percentile(d, 0.95), percentile(d, 1.0), d.size());
            std::fflush(stdout);
            // Exit status 1 when any client was never greeted or closed early, even though the
            // figures were printed.
            QCoreApplication::exit(greeted == count && closed == 0 ? 0 : 1);
        });
    });
    start_check.start();
    return app.exec();
}
