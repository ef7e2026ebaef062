#pragma once
#include <QFile>
#include <QString>
#include <QTextStream>

namespace kestra::xlg {

// An output of the tool (a file, or standard output) whose every write and whose close are
// checked: a full disk or a closed pipe must never end in exit status 0 with a short result.
// Unbuffered, so a failing write is seen at the write that failed; callers buffer themselves.
class checked_output {
public:
    // path empty or "-": standard output. False, with the reason written to err, when it cannot be opened.
    bool open(const QString& path, QTextStream& err);

    QIODevice& device() { return file_; }
    // The file's path, or "standard output".
    const QString& name() const { return name_; }

    // Closes the output; false, with the file and the system's reason written to err, when any
    // write or the close failed. Later calls change nothing and give the same answer.
    bool close(QTextStream& err);

private:
    QFile file_;
    QString name_;
    bool closed_ = false;
    bool ok_ = true;
};

} // namespace kestra::xlg
