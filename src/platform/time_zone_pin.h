#pragma once
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <sys/types.h>

namespace kestra {

// Qt asks the C library to look at the time zone again at every conversion to local time, and
// without TZ the library answers with a stat of /etc/localtime: one system call for every time
// stamp, several hundred a second at six busy lines. The pin names the zone file in TZ, so the
// library keeps what it read, and looks at the file itself once a minute: a zone changed by the
// administrator (timedatectl) applies from the next look on. TZ set by the user is left alone.
class time_zone_pin : public QObject {
    Q_OBJECT
public:
    static constexpr int check_ms = 60000;

    explicit time_zone_pin(const QByteArray& zone_file = QByteArrayLiteral("/etc/localtime"), QObject* parent = nullptr);

    bool pinned() const { return pinned_; }
    // What the timer calls: reads the zone again when its file changed.
    void check_tick();

private:
    struct identity {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 modified_ns = 0;
        bool operator==(const identity&) const = default;
    };
    identity current() const;
    void pin();

    QByteArray file_;
    identity seen_;
    bool pinned_ = false;
    QTimer timer_;
};

} // namespace kestra
