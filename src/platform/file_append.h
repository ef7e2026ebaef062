#pragma once
#include <QByteArray>
#include <QString>

namespace kestra {

// What one append achieved: the bytes that reached the file and, when not all did, the
// operating system's reason (the errno of the write that failed).
struct append_result {
    qint64 written = 0;
    int error = 0;
    bool complete() const { return error == 0; }
};

// Writes all of bytes to an open descriptor, going on after a short write, so a full disk is
// told by the write that hits it ("No space left on device") and not lost in a count; Qt's own
// file error may only say "Unknown error" after a short write.
append_result append_all(int fd, const QByteArray& bytes);

// Whether a file's last byte is something other than a line end: a line torn by a full disk or
// a killed writer. False for an empty or unreadable file.
bool ends_mid_line(const QString& path);

// The system's own text for an errno value.
QString system_error_text(int error);

} // namespace kestra
