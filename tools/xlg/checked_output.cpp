#include "checked_output.h"
#include <unistd.h>

namespace kestra::xlg {

bool checked_output::open(const QString& path, QTextStream& err)
{
    const bool standard = path.isEmpty() || path == QStringLiteral("-");
    name_ = standard ? QStringLiteral("standard output") : path;
    const bool opened = standard
        ? file_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)
        : (file_.setFileName(path), file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    if (!opened) {
        err << name_ << ": cannot write: " << file_.errorString() << '\n';
        closed_ = true;
        ok_ = false;
    }
    return opened;
}

bool checked_output::close(QTextStream& err)
{
    if (closed_)
        return ok_;
    closed_ = true;
    // A successful close clears the error of an earlier write, so that one is taken first.
    QString reason = file_.error() != QFileDevice::NoError ? file_.errorString() : QString();
    if (reason.isEmpty()) {
        file_.close();
        if (file_.error() != QFileDevice::NoError)
            reason = file_.errorString();
    } else {
        file_.close();
    }
    if (reason.isEmpty())
        return true;
    err << name_ << ": cannot write: " << reason << '\n';
    ok_ = false;
    return false;
}

} // namespace kestra::xlg
