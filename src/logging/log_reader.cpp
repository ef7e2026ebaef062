#include "logging/log_reader.h"
#include "logging/log_body_line.h"
#include "logging/log_header_gaps.h"
#include "platform/clock_judge.h"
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

void log_reader::skip(const QString& text, int64_t line_number)
{
    ++skipped_count_;
    if (skipped_.size() < max_kept_problems)
        skipped_.push_back(log_read_problem{name_, line_number ? line_number : source_->line_number(), text});
}

namespace {

// A body line's head with its time: where the body of a file begins whose header was cut.
bool opens_body(std::string_view line)
{
    log_line scratch;
    int seconds = 0;
    const log_body_parse result = parse_log_body_line(line, scratch, seconds);
    return result == log_body_parse::ok || result == log_body_parse::not_closed || result == log_body_parse::bad_values
        || result == log_body_parse::bad_points;
}

} // namespace

void log_reader::read_header(QIODevice& in)
{
    size_ = in.isSequential() ? 0 : in.size();
    source_ = std::make_unique<log_line_source>(in);
    std::string_view line;
    // A line the header reader did not understand: fatal, unless it is the header's last line,
    // torn by the crash that cut the header.
    std::optional<log_read_problem> torn_line;
    while (header_.current() != log_header_reader::state::done) {
        if (!source_->next(line)) {
            if (source_->line_number() == 0) {
                fail(0, QStringLiteral("empty file, not a measurement log"));
                return;
            }
            break;
        }
        if (source_->last_too_long()) {
            fail(source_->line_number(), QStringLiteral("not a measurement log: a header line of more than 64 KB"));
            return;
        }
        // The station appends to the file of its period as it finds it: after a header that a
        // power cut ended, the body follows at once.
        if (source_->line_number() > 2 && opens_body(line)) {
            pending_.assign(line);
            pending_line_ = source_->line_number();
            break;
        }
        if (torn_line) {
            error_ = torn_line;
            return;
        }
        header_.feed(line);
        if (header_.current() == log_header_reader::state::failed) {
            if (source_->line_number() <= 2) {
                fail(source_->line_number(), header_.error());
                return;
            }
            torn_line = log_read_problem{name_, source_->line_number(), header_.error()};
            // The body may be glued to the torn line.
            const size_t glued = glued_line_in_text(line);
            if (glued != std::string_view::npos) {
                pending_.assign(line.substr(glued));
                pending_line_ = source_->line_number();
                break;
            }
        }
    }
    if (torn_line)
        ++torn_count_;
    if (header_.current() != log_header_reader::state::done) {
        const QStringList missing = missing_header_parts(header_.header());
        const QString file_name = QFileInfo(name_).fileName();
        if ((!header_.header().log_date.isValid() || !header_.header().log_hour)
            && !take_period_from_name(header_.header(), file_name) && !header_.header().log_date.isValid()) {
            fail(torn_line ? torn_line->line : source_->line_number(),
                 QStringLiteral("header cut short before its LOGDATE, and the file's name holds no period"));
            return;
        }
        const int64_t cut_at = torn_line ? torn_line->line : pending_line_ ? pending_line_ : source_->line_number() + 1;
        header_cut_ = QStringLiteral("header cut short at line %1; ").arg(cut_at)
            + (missing.isEmpty() ? QStringLiteral("only its \"<LOG>\" line is missing")
                                 : QStringLiteral("missing: ") + missing.join(QStringLiteral(", ")));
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
    if (pending_line_) {
        const std::string first = std::move(pending_);
        pending_line_ = 0;
        if (const log_line* line = take(first, source_->line_number()))
            return line;
    }
    std::string_view view;
    while (source_->next(view)) {
        if (source_->last_too_long()) {
            skip(QStringLiteral("a line of more than 64 KB"));
            continue;
        }
        if (const log_line* line = take(view, source_->line_number()))
            return line;
    }
    if (source_->read_failed())
        skip(QStringLiteral("read error, the rest of the file is not read"));
    return nullptr;
}

const log_line* log_reader::take(std::string_view view, int64_t line_number)
{
    if (view.empty())
        return nullptr;
    int seconds = 0;
    log_body_parse result = parse_log_body_line(view, line_, seconds);
    // A comment cut short takes the next line into its text; that line is the one to keep.
    if (result == log_body_parse::ok && !is_curve(line_.kind) && line_.kind != log_line_kind::linear
        && glued_line_in_text(view) != std::string_view::npos)
        result = log_body_parse::not_closed;
    const log_body_parse first_result = result;
    for (std::string_view rest = view; result != log_body_parse::ok;) {
        const size_t at = next_line_opening(rest);
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at);
        result = parse_log_body_line(rest, line_, seconds);
    }
    if (result != log_body_parse::ok) {
        if (source_->last_unterminated() || is_cut_line(view))
            ++torn_count_;
        else
            skip(QString::fromLatin1(log_body_parse_text(first_result)), line_number);
        return nullptr;
    }
    if (first_result != log_body_parse::ok)
        ++torn_count_;
    // The station's word that the clock went back dates the lines after it on their own day.
    if (line_.kind == log_line_kind::comment && line_.text.startsWith(QLatin1String(clock_set_back_prefix)))
        dating_->clock_set_back();
    line_.at = dating_->at(seconds);
    line_.utc_offset = dating_->utc_offset();
    line_.line_number = line_number;
    return &line_;
}

} // namespace kestra
