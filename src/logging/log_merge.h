#pragma once
#include "logging/log_reader.h"
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestra {

// The lines of many measurement logs (several systems, several periods) in one time order.
// The period in each file's name orders the files (a file named otherwise is opened for its
// header); a file is opened only when the merge reaches its period, so only the files whose periods meet are open at once and the memory
// stays small however many days are read. Each file keeps its own order; of lines at the same
// second, those of the earlier period come first (an old file's closing line before the new
// file's first), then those of the file given first.
class log_merge {
public:
    // A file that is no readable log is reported here and left out; the lines a file's reader
    // passed over are reported when the file is done.
    using problem_sink = std::function<void(const log_read_problem&)>;

    log_merge(const QStringList& files, problem_sink problems);
    ~log_merge();
    log_merge(const log_merge&) = delete;
    log_merge& operator=(const log_merge&) = delete;

    // Leaves out files whose period ends before from or starts after to (either may be absent).
    // Lines themselves are not filtered.
    void limit_periods(std::optional<log_time> from, std::optional<log_time> to);

    // The files still to be read (after limit_periods), in the order of their periods.
    QStringList files() const;

    struct item {
        const log_line* line = nullptr;
        const log_reader* source = nullptr;
        int file = 0; // the file's place among those given that are logs, stable for the merge
    };
    // The next line of all files, false at the end.
    bool next(item& out);

    // How many of the files given are logs (item::file counts below it).
    int file_count() const { return file_count_; }

    // Bytes of all files and bytes read so far, for progress.
    int64_t total_bytes() const { return total_bytes_; }
    int64_t consumed_bytes() const;

private:
    struct pending_file {
        QString path;
        int order = 0;
        log_time start{};
        log_time end{};
        int64_t size = 0;
    };
    struct active_file;
    void open_due();
    void finish(active_file& file);
    void advance(active_file& file);

    problem_sink problems_;
    std::vector<pending_file> pending_; // by period start, next one last
    std::vector<std::unique_ptr<active_file>> active_;
    active_file* last_ = nullptr; // the file of the line handed out last, advanced at the next call
    int file_count_ = 0;
    int64_t total_bytes_ = 0;
    int64_t finished_bytes_ = 0;
};

} // namespace kestra
