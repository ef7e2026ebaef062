#include "logging/event_file.h"
#include "config/ini_store.h"
#include "config/working_dir_path.h"
#include "platform/clock.h"
#include "platform/file_append.h"
#include "platform/operator_prompts.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <QRegularExpression>

namespace kestra {

bool is_foreign_path(const QString& path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return path.contains(QLatin1Char('\\')) || drive.match(path).hasMatch();
}

event_file::event_file(const clock& clk, operator_prompts& prompts) : clock_(clk), prompts_(prompts) {}

void event_file::init_eventfile(const ini_store& ini, int16_t eventfile_ena_active)
{
    enabled_ = eventfile_ena_active;
    if (enabled_ != 1)
        return;
    const QString as_set = ini.read_setting(QStringLiteral("evtpath")) + QString::fromLatin1(event_file_name);
    // A foreign path stays as it was set, so the first event reports it.
    path_ = is_foreign_path(as_set) ? as_set : working_dir_path(ini, as_set);
}

QString event_file::stamp(const QString& text) const
{
    const QDateTime now = clock_.now();
    return date_text(now) + QLatin1Char(';') + time_text(now) + QLatin1Char(';') + text;
}

void event_file::write_event(const QString& body)
{
    if (observer_)
        observer_(QStringLiteral("##;") + body);
    if (enabled_ != 1 || failed_)
        return;
    if (is_foreign_path(path_)) {
        fail(QStringLiteral("event file: ") + path_ + QStringLiteral(" is not a path of this machine"));
        return;
    }
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        open_failed(errno);
        return;
    }
    if (open_failing_)
        health_.file_opened(ends_mid_line(path_));
    open_failing_ = false;
    const QByteArray bytes = health_.with_fresh_line(to_cp1252(QStringLiteral("##;") + body) + crlf);
    append_result written = append_all(fd, bytes);
    // A medium that fails late reports it only at the close; the line counts as lost then.
    if (::close(fd) != 0 && written.complete())
        written = {0, errno};
    tell(health_.after_append(written, bytes, QStringLiteral("Event file"), path_));
}

void event_file::open_failed(int error)
{
    open_failing_ = true;
    const bool folder_missing = error == ENOENT && !QFileInfo(path_).absoluteDir().exists();
    const QString reason = system_error_text(error);
    const QString notice = health_.open_failed(QStringLiteral("Event file"), path_, reason);
    health_.count_lost(1);
    if (notice.isEmpty())
        return;
    tell(notice);
    // Told once until the file takes a line again; the fixed text is for the folder that
    // really is not there, any other cause is named.
    prompts_.show_message(prompt_icon::none, QString::fromLatin1(message_title),
                          folder_missing ? QStringLiteral("Directory for Eventfile doesn't exist, start setup Installation !")
                                         : QStringLiteral("Eventfile ") + path_ + QStringLiteral(" cannot be written: ") + reason);
}

void event_file::tell(const QString& notice)
{
    if (notice.isEmpty())
        return;
    trace_line(notice);
    if (notice_)
        notice_(notice);
}

void event_file::fail(const QString& reason)
{
    // Set before the message so that any event raised while it shows is skipped.
    failed_ = true;
    trace_line(reason);
    prompts_.show_message(prompt_icon::none, QString::fromLatin1(message_title),
                          QStringLiteral("Directory for Eventfile doesn't exist, start setup Installation !"));
}

} // namespace kestra
