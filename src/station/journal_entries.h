#pragma once
#include "alarms/alarm_transition.h"
#include "platform/service_journal.h"
#include <QString>

namespace kestra {

// A status line as the journal takes it: an alarm or fault coming at warning or higher, its end
// at notice, everything else at info; a line an Evaluator's status words caused carries
// KESTRA_SYSTEM and KESTRA_ALARM, so `journalctl KESTRA_SYSTEM=2` picks one engine.
journal_entry status_line_entry(const QString& line);

// One change of an alarm's state, with KESTRA_SYSTEM, KESTRA_ALARM, KESTRA_ALARM_STATE and
// KESTRA_LOCATION: raised at warning, cleared or back to normal at notice, acknowledged at info.
journal_entry alarm_transition_entry(const alarm_transition& change);

// What an operator reads for a state: "active, not acknowledged" and so on.
QString alarm_state_words(alarm_state state);

} // namespace kestra
