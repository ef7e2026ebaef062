#pragma once
#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace kestra {

inline constexpr char web_section[] = "Web";

// The [Web] section of the settings file: the read-only browser view. A file without it (every
// file written before the station served a page) leaves the view off.
struct web_settings {
    bool enabled = false;
    QString listen = QStringLiteral("127.0.0.1");
    int port = 8080; // 0: any free port (the trace names it)
    // Both set: HTTPS and WSS only.
    QString certfile;
    QString keyfile;
    // "name:hash" pairs separated by commas; the hashes come from kestra-logger --hash-password.
    QString users;
    // A session ends after this long without a request, and after the absolute time whatever it does.
    int session_idle_s = 30 * 60;
    int session_max_s = 12 * 3600;

    bool tls() const { return !certfile.isEmpty() && !keyfile.isEmpty(); }
};

// Reads [Web] from the settings file at ini_path. A value that is no number in range keeps its default.
web_settings read_web_settings(const QString& ini_path);

} // namespace kestra
