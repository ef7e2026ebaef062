/*
 * Merges the lines of several log files into one stream ordered by instant. The constructor fixes
 * each file's period from its name, or from its header when the name has no stamp, and keeps
 * pending_ sorted latest first. limit_periods may then drop files outside a range. next advances
 * the file returned last, opens each pending file whose period has begun by the earliest held
 * line, and returns the earliest line among the open files. Problems found while opening or
 * finishing go to the problem sink, and the merge continues.
 */
#include "logging/log_merge.h"
#include "logging/log_header_gaps.h"
#include <QFileInfo>
#include <algorithm>
#include <tuple>

namespace kestra {

// Holds an opened file: its reader, its position in the given list, its period start, and the line
// it currently offers. done marks a reader whose lines ran out.
struct log_merge::active_file {
    std::unique_ptr<log_reader> reader;
    int order = 0;
    log_time start{};
    const log_line* line = nullptr;
    bool done = false;
};

namespace {
// The latest a line of a file can be after its period's end: the rotation's "Measure Stopped".
constexpr auto late_lines = std::chrono::hours{2};
} // namespace

log_merge::log_merge(const QStringList& files, problem_sink problems) : problems_(std::move(problems))
{
    int order = 0;
    for (const QString& path : files) {
        // The period in the name the station gave the file chooses it without opening it; only
        // a file named otherwise is opened for its header.
        const QFileInfo info(path);
        log_header_info period;
        // The size comes from the file system, or from the probe when the header had to be read.
        int64_t size = info.size();
        if (!take_period_from_name(period, info.fileName())) {
            log_reader probe(path);
            if (!probe.ok()) {
                problems_(probe.error());
                continue;
            }
            period = probe.header();
            size = probe.size();
        }
        const log_time start = period.period_start();
        // A daily file covers its day plus two hours, and an hourly one its hour plus two hours,
        // so the closing line written after the period still falls inside.
        const log_time end = start
            + (period.log_hour ? std::chrono::seconds{std::chrono::hours{1}} : std::chrono::days{1}) + late_lines;
        pending_.push_back(pending_file{path, order++, start, end, size});
        total_bytes_ += size;
    }
    file_count_ = order;
    // Latest first, so the next file to open is the last one.
    std::stable_sort(pending_.begin(), pending_.end(), [](const pending_file& a, const pending_file& b) {
        return a.start > b.start || (a.start == b.start && a.order > b.order);
    });
}

QStringList log_merge::files() const
{
    QStringList out;
    // The list is walked backwards, so it runs in opening order, earliest period first.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        out << it->path;
    return out;
}

log_merge::~log_merge() = default;

void log_merge::limit_periods(std::optional<log_time> from, std::optional<log_time> to)
{
    std::erase_if(pending_, [&](const pending_file& f) {
        // A file is dropped when its window ends before from or starts after to. Its bytes leave
        // the total, so progress can reach its end.
        const bool out = (from && f.end < *from) || (to && f.start > *to);
        if (out)
            total_bytes_ -= f.size;
        return out;
    });
}

int64_t log_merge::consumed_bytes() const
{
    int64_t bytes = finished_bytes_;
    for (const auto& f : active_)
        bytes += f->reader->consumed();
    return bytes;
}

void log_merge::finish(active_file& file)
{
    const log_reader& reader = *file.reader;
    for (const log_read_problem& p : reader.skipped())
        problems_(p);
    const int64_t more = reader.skipped_count() - int64_t(reader.skipped().size());
    if (more > 0)
        problems_(log_read_problem{reader.name(), 0, QStringLiteral("%1 more lines passed over").arg(more)});
    finished_bytes_ += reader.consumed();
    file.done = true;
}

void log_merge::advance(active_file& file)
{
    file.line = file.reader->next();
    if (!file.line)
        finish(file);
}

void log_merge::open_due()
{
    for (;;) {
        // Finished files are removed first, so the search below only sees files that still hold a
        // line.
        std::erase_if(active_, [](const auto& f) { return f->done; });
        if (pending_.empty())
            return;
        if (!active_.empty()) {
            const auto earliest = std::min_element(active_.begin(), active_.end(), [](const auto& a, const auto& b) {
                return instant_of(*a->line) < instant_of(*b->line);
            });
            // A pending file opens only once its period start is not after the earliest held line.
            // If the earliest open line is at 09:00 and the next file starts at 10:00, the loop
            // stops. With nothing open, the next file opens at once.
            if (pending_.back().start > (*earliest)->line->at)
                return;
        }
        const pending_file next = pending_.back();
        pending_.pop_back();
        auto file = std::make_unique<active_file>();
        file->reader = std::make_unique<log_reader>(next.path);
        file->order = next.order;
        file->start = next.start;
        // A file that fails to open is reported and skipped, and the loop goes on with the next
        // pending file.
        if (!file->reader->ok()) {
            problems_(file->reader->error());
            continue;
        }
        if (!file->reader->header_cut().isEmpty())
            problems_(log_read_problem{next.path, 0, file->reader->header_cut(), true});
        // A header whose period differs from the name's is reported, but its lines are still
        // merged, dated by the header.
        if (file->reader->header().period_start() != next.start)
            problems_(log_read_problem{next.path, 0,
                                       QStringLiteral("its header's period %1 is not the one its name gives; its lines are "
                                                      "merged as dated by the header")
                                           .arg(file->reader->header().period_text()),
                                       true});
        // advance may finish an empty file at once. It is still added here and removed by the next
        // erase_if pass.
        advance(*file);
        active_.push_back(std::move(file));
    }
}

bool log_merge::next(item& out)
{
    // The file whose line was returned last moves on only now, so out.line stayed valid until this
    // call.
    if (last_) {
        advance(*last_);
        last_ = nullptr;
    }
    open_due();
    if (active_.empty())
        return false;
    const auto first = std::min_element(active_.begin(), active_.end(), [](const auto& a, const auto& b) {
        const auto at_a = instant_of(*a->line);
        const auto at_b = instant_of(*b->line);
        // Ties on instant go to the file with the earlier period start, then to the one given
        // earlier.
        return std::tie(at_a, a->start, a->order) < std::tie(at_b, b->start, b->order);
    });
    last_ = first->get();
    out.line = last_->line;
    out.source = last_->reader.get();
    out.file = last_->order;
    return true;
}

} // namespace kestra
