#pragma once
#include "xlg_arguments.h"
#include <QTextStream>

namespace kestra::xlg {

// `kestra-xlg plot`: the trend chart of one system over the files' period (or --from/--to) as
// PNG or SVG. The exit code.
int run_plot(int& argc, char** argv, const arguments& args, const QStringList& files, QTextStream& err);

} // namespace kestra::xlg
