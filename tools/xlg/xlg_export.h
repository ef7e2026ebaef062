#pragma once
#include "xlg_arguments.h"
#include <QTextStream>

namespace kestra::xlg {

// `kestra-xlg export`: files merged in time order into the CSV tables. The exit code.
int run_export(const arguments& args, const QStringList& files, QTextStream& err);

// OUT.csv -> OUT_curves.csv
QString side_table_name(const QString& output, const char* what);

} // namespace kestra::xlg
