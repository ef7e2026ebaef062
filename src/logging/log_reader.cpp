#include "logging/log_reader.h"
#include "logging/log_body_line.h"
#include <QFileInfo>

namespace kestra {

QString log_read_problem::message() const
{
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text)
                    : QStringLiteral("%1: %2").arg(file, text);
}

log_reader::log_reader(const QString& path) : name_(path), file_(std::make_unique<QFile>(path))
{
    // Unbuffered: the line source has its own buffer, a second one would only copy.
    if (!file_->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fail(0, QStringLiteral("cannot open: ") + file_->errorString());
        return;
    }
    read_header(*file_);
}

log_reader::log_reader(QIODevice& in, const QString& name) : name_(name)
{
    read_header(in);
}

void log_reader::fail(int64_t line, const QString& text)
{
    error_ = log_read_problem{name_, line, text};
}

void log_reader::skip(const QString& text)
{
    ++skipped_count_;
    if (skipped_.size() < max_kept_problems)
        skipped_.push_back(log_read_problem{name_, source_->line_number(), text});
}

void log_reader::read_header(QIODevice& in)
{
    size_ = in.isSequential() ? 0 : in.size();
    source_ = std::make_unique<log_line_source>(in);
    std::string_view line;
    while (header_.current() == log_header_reader::state::reading) {
        if (!source_->next(line)) {
            if (source_->line_number() == 0)
                fail(0, QStringLiteral("empty file, not a measurement log"));
            else
                fail(source_->line_number(), QStringLiteral("header cut short: no \"<LOG>\" line"));
            return;
        }
        if (source_->last_too_long()) {
            fail(source_->line_number(), QStringLiteral("not a measurement log: a header line of more than 64 KB"));
            return;
        }
        header_.feed(line);
        if (source_->last_unterminated() && header_.current() != log_header_reader::state::done) {
            fail(source_->line_number(), QStringLiteral("header cut short: no \"<LOG>\" line"));
            return;
        }
    }
    if (header_.current() == log_header_reader::state::failed) {
        fail(source_->line_number(), header_.error());
        return;
    }
    // A header without LOGNAME still belongs to a location: the file's name says which.
    if (header_.header().log_name.isEmpty())
        header_.header().log_name = QFileInfo(name_).fileName();
    dating_.emplace(header_.header().period_start());
}

const log_line* log_reader::next()
{
    if (error_)
        return nullptr;
    std::string_view view;
    int seconds = 0;
    while (source_->next(view)) {
        if (source_->last_too_long()) {
            skip(QStringLiteral("a line of more than 64 KB"));
            continue;
        }
        if (view.empty())
            continue;
        log_body_parse result = parse_log_body_line(view, line_, seconds);
        const log_body_parse first_result = result;
        for (std::string_view rest = view; result != log_body_parse::ok;) {
            const size_t at = next_line_opening(rest);
            if (at == std::string_view::npos)
                break;
            rest.remove_prefix(at);
            result = parse_log_body_line(rest, line_, seconds);
        }
        if (result != log_body_parse::ok) {
            if (source_->last_unterminated())
                ++torn_count_;
            else
                skip(QString::fromLatin1(log_body_parse_text(first_result)));
            continue;
        }
        if (first_result != log_body_parse::ok)
            ++torn_count_;
        line_.at = dating_->at(seconds);
        line_.line_number = source_->line_number();
        return &line_;
    }
    if (source_->read_failed())
        skip(QStringLiteral("read error, the rest of the file is not read"));
    return nullptr;
}

} // namespace kestra
