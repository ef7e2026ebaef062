#include "logging/event_file.h"
#include "config/ini_store.h"
#include "config/working_dir_path.h"
#include "platform/clock.h"
#include "platform/file_append.h"
#include "platform/operator_prompts.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include <QFile>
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
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fail(QStringLiteral("event file: cannot write ") + path_);
        return;
    }
    const QByteArray bytes = health_.with_fresh_line(to_cp1252(QStringLiteral("##;") + body) + crlf);
    const QString notice = health_.after_append(append_all(file.handle(), bytes), bytes, QStringLiteral("Event file"), path_);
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
