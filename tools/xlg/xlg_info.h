#pragma once
#include <QStringList>
#include <QTextStream>

namespace kestra::xlg {

// `kestra-xlg info`: what each file holds, to out; problems to err. The exit code.
// standard_input_copy: the file that holds what was read from standard input, named "-" in the
// output.
int run_info(const QStringList& files, const QString& standard_input_copy, QTextStream& out, QTextStream& err);

} // namespace kestra::xlg
