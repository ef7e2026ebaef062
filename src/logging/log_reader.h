#pragma once
#include "logging/log_header_info.h"
#include "logging/log_header_reader.h"
#include "logging/log_line_dating.h"
#include "logging/log_line_source.h"
#include "logging/log_record.h"
#include <QFile>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestra {

// A line of a file the reader could not take, or why it cannot read the file at all.
struct log_read_problem {
    QString file;
    int64_t line = 0; // 0: the file as a whole
    QString text;
    // Told, but nothing was lost: the file was read as far as it holds (a header cut short).
    bool note = false;
    // "file:line: text"
    QString message() const;
};

// Reads one measurement log as the station writes it: the header when opened, then the body
// line by line, each line with its full date and time, in the same small memory whatever the
// file's size.
//
//     log_reader reader(path);
//     if (!reader.ok()) return fail(reader.error().message());
//     while (const log_line* line = reader.next()) ...
//
// What real files hold is read without complaint: a last line a crash cut short, the first line
// of a file reopened after such a crash glued to that torn line, REC1 lines with fewer values
// (older stations), Windows-1252 texts. Any other body line that is not a record, comment or
// marker is passed over and kept in skipped(). A header a power cut ended is taken as far as it
// goes, with the period from the file's name if need be, and the body after it is read (see
// header_cut()); a file that is no log gives no lines and an error().
class log_reader {
public:
    explicit log_reader(const QString& path);
    // From a device the caller opened and keeps; name stands for it in problems.
    log_reader(QIODevice& in, const QString& name);
    log_reader(const log_reader&) = delete;
    log_reader& operator=(const log_reader&) = delete;

    bool ok() const { return !error_; }
    const log_read_problem& error() const { return *error_; }
    const log_header_info& header() const { return header_.header(); }
    // Empty for a whole header. For one a power cut ended: where, and what it lacks of what
    // every header of the station holds. Such a file is still read, its body included.
    const QString& header_cut() const { return header_cut_; }
    const QString& name() const { return name_; }

    // The next body line, nullptr at the end or when the file could not be read. The line is
    // valid until the next call.
    const log_line* next();

    // The body lines passed over (the first max_kept_problems of them) and how many in all.
    const std::vector<log_read_problem>& skipped() const { return skipped_; }
    int64_t skipped_count() const { return skipped_count_; }
    static constexpr size_t max_kept_problems = 20;
    // Lines a crash cut short: the last line, or one the reopened file's first line was glued to.
    int64_t torn_count() const { return torn_count_; }

    // Bytes read so far and the size of the input, for progress.
    int64_t consumed() const { return source_ ? source_->consumed() : 0; }
    int64_t size() const { return size_; }

private:
    void read_header(QIODevice& in);
    void fail(int64_t line, const QString& text);
    void skip(const QString& text, int64_t line_number = 0);
    // The line read from view, or nullptr when view holds none (passed over or torn).
    const log_line* take(std::string_view view, int64_t line_number);

    QString name_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<log_line_source> source_;
    log_header_reader header_;
    std::optional<log_line_dating> dating_;
    std::optional<log_read_problem> error_;
    std::vector<log_read_problem> skipped_;
    int64_t skipped_count_ = 0;
    int64_t torn_count_ = 0;
    int64_t size_ = 0;
    log_line line_;
    QString header_cut_;
    std::string pending_; // the body's first line, met while reading a header that was cut
    int64_t pending_line_ = 0;
};

} // namespace kestra
