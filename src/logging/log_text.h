#pragma once
#include <QString>
#include <string_view>

namespace kestra {

// Text of a log line (Windows-1252) as a QString. Nearly every line is plain ASCII, which needs
// no code page converter; setting one up costs more than the rest of the line.
QString log_text(std::string_view bytes);

} // namespace kestra
