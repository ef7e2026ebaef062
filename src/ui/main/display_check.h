#pragma once
#include <QString>

namespace kestra {

// Why the windowed station could not open its windows here, or empty when a display answers.
// Asked before the application object exists: Qt aborts the process (a core dump) when its
// platform cannot connect, which says nothing to an operator on a headless host.
QString missing_display_reason();

} // namespace kestra
