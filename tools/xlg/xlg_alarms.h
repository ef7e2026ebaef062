#pragma once
#include "xlg_arguments.h"
#include <QTextStream>

namespace kestra::xlg {

// `kestra-xlg alarms`: the alarm journal's rows in the range, of a system and an alarm, as a
// CSV table. The exit code.
int run_alarms(const arguments& args, QTextStream& err);

} // namespace kestra::xlg
