/*
 * Whole-file helpers over the per-test directory that fail without notice: a file that cannot be
 * opened reads as empty bytes, and a failed put writes nothing.
 */
#include "support/temp_workdir.h"
#include "support/file_bytes.h"
#include <QFile>
#include <QFileInfo>

namespace kestra::test {

void temp_workdir::put(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray temp_workdir::get(const QString& name) const { return bytes_of(file(name)); }

QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool temp_workdir::exists(const QString& name) const { return QFileInfo::exists(file(name)); }

QByteArray crlf_lines(const char* text)
{
    QByteArray b(text);
    // Every \n becomes \r\n, so input already holding \r\n would end up with \r\r\n.
    b.replace("\n", "\r\n");
    return b;
}

} // namespace kestra::test
