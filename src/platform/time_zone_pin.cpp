#include "platform/time_zone_pin.h"
#include <sys/stat.h>
#include <time.h>

namespace kestra {

time_zone_pin::time_zone_pin(const QByteArray& zone_file, QObject* parent) : QObject(parent), file_(zone_file)
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    pinned_ = true;
    pin();
    timer_.setInterval(check_ms);
    connect(&timer_, &QTimer::timeout, this, &time_zone_pin::check_tick);
    timer_.start();
}

time_zone_pin::identity time_zone_pin::current() const
{
    struct stat st {};
    if (::stat(file_.constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void time_zone_pin::pin()
{
    seen_ = current();
    // The library keeps the zone it has while TZ stays the same text.
    qputenv("TZ", ':' + file_);
    ::tzset();
}

void time_zone_pin::check_tick()
{
    if (pinned_ && !(current() == seen_)) {
        // Another name first, so the library reads the file anew.
        qputenv("TZ", "UTC0");
        ::tzset();
        pin();
    }
}

} // namespace kestra
