#pragma once
#include <QByteArray>
#include <QString>

namespace kestra {

// The login page with the station's use notice above its form (HTML-escaped; lines kept). An
// empty banner leaves the page as it is.
QByteArray with_banner(const QByteArray& page, const QString& banner);

} // namespace kestra
