#include "checked_output.h"
#include <QFileInfo>
#include <unistd.h>

namespace kestra::xlg {

bool checked_output::open(const QString& path, QTextStream& err)
{
    const bool standard = path.isEmpty() || path == QStringLiteral("-");
    name_ = standard ? QStringLiteral("standard output") : path;
    // A device or a pipe named as the output is written as it is; a link is followed, so the
    // file it names is replaced and the link stays.
    const QFileInfo target(path);
    if (!standard && (!target.exists() || target.isFile())) {
        replacement_ = std::make_unique<file_replacement>(target.exists() ? target.canonicalFilePath() : path);
        if (replacement_->begin())
            return true;
        err << name_ << ": cannot write: " << replacement_->outcome().error << '\n';
        replacement_.reset();
        closed_ = true;
        ok_ = false;
        return false;
    }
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
    if (replacement_) {
        const replace_outcome done = replacement_->commit();
        if (done.ok)
            return true;
        err << name_ << ": cannot write: " << done.error << '\n';
        ok_ = false;
        return false;
    }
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
