#pragma once
#include "logging/log_header_info.h"
#include <QStringList>

namespace kestra {

// What a header cut short lacks of what every header of the station holds: "LOGDATE",
// "OVERSPEED", "entry type T3", "STRUCTURE of REC1", ... in header order.
QStringList missing_header_parts(const log_header_info& header);

// A header cut before its LOGDATE (or LOGHOUR) takes the period from the file's name
// ("20190625Or_..." or "2019062514Or_..."); false when the name holds none.
bool take_period_from_name(log_header_info& header, const QString& file_name);

} // namespace kestra
