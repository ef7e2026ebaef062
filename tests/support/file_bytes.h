#pragma once
#include <QByteArray>
#include <QString>

namespace kestra::test {

// The whole of the file at path; empty when it cannot be read.
QByteArray bytes_of(const QString& path);

} // namespace kestra::test
