#pragma once
#include <QStringList>

namespace kestra::xlg {

// The files the inputs name: a file as it is, a directory as the .xlg files in it and below,
// by name. Inputs that exist as neither go to missing.
QStringList input_files(const QStringList& inputs, QStringList& missing);

} // namespace kestra::xlg
