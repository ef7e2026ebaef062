#pragma once
#include <QStringList>
#include <QTextStream>

namespace kestra::xlg {

// `kestra-xlg info`: what each file holds, to out; problems to err. The exit code.
int run_info(const QStringList& files, QTextStream& out, QTextStream& err);

} // namespace kestra::xlg
