#pragma once
#include "platform/file_replace.h"
#include <QFile>
#include <QString>
#include <QTextStream>
#include <memory>

namespace kestra::xlg {

// An output of the tool (a file, or standard output) whose every write and whose close are
// checked: a full disk or a closed pipe must never end in exit status 0 with a short result.
// Unbuffered, so a failing write is seen at the write that failed; callers buffer themselves.
// A regular file is replaced only once the whole output is in it (file_replacement): an export
// cut short by a full disk leaves the file that was there.
class checked_output {
public:
    // path empty or "-": standard output. False, with the reason written to err, when it cannot be opened.
    bool open(const QString& path, QTextStream& err);

    QIODevice& device() { return replacement_ ? static_cast<QIODevice&>(*replacement_) : file_; }
    // The file's path, or "standard output".
    const QString& name() const { return name_; }

    // Closes the output; false, with the file and the system's reason written to err, when any
    // write or the close failed. Later calls change nothing and give the same answer.
    bool close(QTextStream& err);

private:
    QFile file_;
    std::unique_ptr<file_replacement> replacement_;
    QString name_;
    bool closed_ = false;
    bool ok_ = true;
};

} // namespace kestra::xlg
