#pragma once
#include <QString>

namespace kestra {

// The status and event line of the engineer call raised (on) or ended.
inline QString engineer_call_text(bool on, int call_after_s)
{
    return on ? QStringLiteral("Engineer call: an alarm has waited ") + QString::number(call_after_s)
                    + QStringLiteral(" s for its acknowledgement")
              : QStringLiteral("Engineer call ended: the alarms are acknowledged");
}

} // namespace kestra
