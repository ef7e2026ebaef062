/*
 * Writes one time-stamped line per observed change of an Evaluator's output. status_change_tracker
 * remembers the last pair of status words and whether the line was silent, and passes only changes
 * to status_change_log::record. record does nothing until open has succeeded, so a tracker whose
 * log is not open writes nothing.
 */
#include "status_change_log.h"
#include <QDateTime>

namespace kestra::sim {

bool status_change_log::open(const QString& path, QString* why)
{
    file_.setFileName(path);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    *why = file_.errorString();
    return false;
}

void status_change_log::record(int com_number, const QByteArray& what)
{
    if (!file_.isOpen())
        return;
    // Local time with milliseconds, then "COM" and the number, then the text, e.g. "COM3 words
    // 00A3 0000".
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1() + " COM"
                            + QByteArray::number(com_number) + ' ' + what + '\n';
    file_.write(line);
    file_.flush();
}

void status_change_tracker::frame_sent(const QByteArray& frame)
{
    if (!log_)
        return;
    if (silent_) {
        silent_ = false;
        log_->record(com_, "speaking");
    }
    // ":08" + five characters of firmware + word 1 + word 2.
    if (!frame.startsWith(":08") || frame.size() < 16)
        return;
    // The four characters after ":08" and the five firmware characters, then the next four;
    // upper-cased so a change only in the case of hex letters is not logged as new.
    const std::pair<QByteArray, QByteArray> words{frame.mid(8, 4).toUpper(), frame.mid(12, 4).toUpper()};
    if (words_ == words)
        return;
    words_ = words;
    log_->record(com_, "words " + words.first + ' ' + words.second);
}

void status_change_tracker::fell_silent()
{
    if (!log_ || silent_)
        return;
    silent_ = true;
    log_->record(com_, "silent");
}

} // namespace kestra::sim
