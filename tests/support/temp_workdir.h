#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kestra::test {

// A fresh directory per test with small helpers to put and read whole files as bytes.
class temp_workdir {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void put(const QString& name, const QByteArray& bytes) const;
    QByteArray get(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// "a\nb\n" -> "a\r\nb\r\n": fixtures are written readable and stored as the station writes.
QByteArray crlf_lines(const char* text);

} // namespace kestra::test
