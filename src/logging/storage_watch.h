#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace kestra {

class clock;

// The free-space watch on the log and event directories, so a station left alone for months
// says that its disk fills before lines are lost. The station calls tick from a timer; tests
// call it with their own clock and free-space probe.
class storage_watch {
public:
    // A warning is repeated at most this often while the space stays low.
    static constexpr qint64 warning_interval_s = 3600;

    struct free_space {
        QString volume; // the file system (its device), so directories on one give one warning
        qint64 bytes_free = 0;
    };
    // Free space for an unprivileged writer in directory (or where it would be made); nullopt
    // when it cannot be told.
    using space_probe = std::function<std::optional<free_space>(const QString& directory)>;

    explicit storage_watch(const clock& clk, space_probe probe = {});

    // One warning per file system where one of directories has less than min_free_mb MB free
    // (0 watches nothing), naming its directories; nothing for a file system within an hour of
    // its last warning. The hour is measured on the monotonic clock: setting the wall clock
    // neither silences the watch nor makes it repeat itself.
    QStringList tick(const QStringList& directories, qint64 min_free_mb);

private:
    const clock& clock_;
    space_probe probe_;
    std::map<QString, qint64> last_warning_ms_; // per file system, monotonic
};

} // namespace kestra
