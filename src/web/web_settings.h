#pragma once
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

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
    // Connections open at once, in all and from one peer (IPv6: one /64).
    int max_connections = 64;
    int max_per_address = 8;
    // Clients on this machine need no login. Unset: only when the view listens on loopback alone.
    std::optional<bool> trust_loopback;
    // Names besides the listening address that a request's Host may give (a DNS name, a proxy's).
    QStringList host_names;

    // What was refused in the section, each with its reason; view_off: one of them leaves the
    // view off (a value that decides where or how it listens), the others keep their default.
    QStringList problems;
    bool view_off = false;

    bool tls() const { return !certfile.isEmpty() || !keyfile.isEmpty(); }
    bool loopback_trusted() const { return trust_loopback.value_or(QHostAddress(listen).isLoopback()); }
};

// Reads [Web] from the settings file at ini_path; every value it refuses is in problems.
web_settings read_web_settings(const QString& ini_path);

} // namespace kestra
