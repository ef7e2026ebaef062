// Exporting one day out of a year of hourly logs of six systems (52,560 small files): the files of
// the other days are chosen out by the period in their names and never opened. Counters: the
// bytes the process read meanwhile (rchar) and their share of all the files' bytes.
// KESTRA_BENCH_YEAR_DIR=DIR makes the year there and leaves it, to run kestra-xlg on it.
#include "discard_device.h"
#include "logging/log_csv_export.h"
#include "logging/log_header.h"
#include "logging/log_merge.h"
#include "logging/wall_clock_zone.h"
#include "platform/text_codec.h"
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kestra;
using kestra::bench::discard_device;

namespace {

// The six systems are the location folders "Engine 1" to "Engine 6". With the 8760 hours of 2025,
// this gives the 52,560 files that the check in BM_export_one_day_of_a_year expects.
constexpr int systems = 6;

// Takes the rchar value from /proc/self/io, which counts all bytes this process has read so far.
// Returns 0 if the file cannot be opened or has no rchar line. In that case bytes_read is 0.
int64_t bytes_read_so_far()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return 0;
}

// root is the folder the year lives in, files holds the sorted paths of every .xlg under it, and
// bytes is the total size of the files written.
struct year_of_logs {
    QString root;
    QStringList files;
    int64_t bytes = 0;
};

// Each file: the station's header and three records at the start of its hour.
const year_of_logs& year()
{
    // This is static so the temporary directory lives as long as the year built below. Without
    // KESTRA_BENCH_YEAR_DIR, the directory is removed at exit.
    static std::unique_ptr<QTemporaryDir> temporary;
    // The year is built once per process, and all iterations and benchmark runs share it.
    static const year_of_logs made = [] {
        year_of_logs y;
        y.root = qEnvironmentVariable("KESTRA_BENCH_YEAR_DIR");
        if (y.root.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            y.root = temporary->path();
        }
        sensor_channel ch;
        for (int s = 1; s <= systems; ++s) {
            const QString location = QStringLiteral("Engine %1").arg(s);
            QDir(y.root).mkpath(location);
            // Steps an hour at a time until the date leaves 2025, which makes one file per hour of
            // the year for each system.
            for (QDateTime hour(QDate(2025, 1, 1), QTime(0, 0)); hour.date().year() == 2025; hour = hour.addSecs(3600)) {
                log_header_context context;
                // For example, "2025061514Or_Engine 3.xlg": the hour as yyyyMMddHH, then "Or_",
                // then the location.
                context.log_name = hour.toString(QStringLiteral("yyyyMMddHH")) + QStringLiteral("Or_") + location + QStringLiteral(".xlg");
                context.created = hour;
                context.hourly = true;
                QByteArray bytes;
                for (const QString& line : log_header_lines(ch, context))
                    bytes += to_cp1252(line) + "\r\n";
                // The three records of each hour read as HH:00:00 to HH:00:02, so each file's
                // lines fall at the start of its hour.
                const QByteArray at = hour.toString(QStringLiteral("HH")).toLatin1();
                for (const char* rest : {":00:00 41 720 250 37 12", ":00:01 42 721 252 38 13", ":00:02 43 722 254 39 14"})
                    bytes += "<REC1> " + at + rest + " </REC1>\r\n";
                const QString path = y.root + QLatin1Char('/') + location + QLatin1Char('/') + context.log_name;
                QFile f(path);
                // If any write fails, the result is an empty year. Its file count then fails the
                // check in the benchmark, which skips with an error.
                if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                    return year_of_logs{};
                y.bytes += bytes.size();
            }
        }
        // The list comes from the directory as it is on disk. If a given KESTRA_BENCH_YEAR_DIR
        // already holds other .xlg files, the count is off and the benchmark skips.
        QDirIterator it(y.root, {QStringLiteral("*.xlg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            y.files << it.next();
        std::sort(y.files.begin(), y.files.end());
        return y;
    }();
    return made;
}

// What `kestra-xlg export DIR --from 2025-06-15 --to 2025-06-15` does, to a discarding device.
int64_t export_one_day(const QStringList& files)
{
    const log_time from = to_log_time(QDateTime(QDate(2025, 6, 15), QTime(0, 0)));
    // The range runs from 2025-06-15 00:00:00 to 23:59:59.
    const log_time to = from + std::chrono::days{1} - std::chrono::seconds{1};
    log_merge merge(files, [](const log_read_problem&) {});
    merge.limit_periods(from, to);
    discard_device out;
    log_csv_export table(out, nullptr, nullptr);
    // Only the headers of the files that limit_periods kept are read, to declare their columns
    // before any row.
    for (const QString& path : merge.files()) {
        const log_reader header(path);
        if (header.ok())
            table.declare(header.header());
    }
    // from and to are mapped to UTC bounds. A line before first is skipped, and the loop stops at
    // the first line past last.
    const utc_time first = wall_clock_zone(from).earliest(from);
    const utc_time last = wall_clock_zone(to).latest(to);
    log_merge::item item;
    while (merge.next(item)) {
        const utc_time at = instant_of(*item.line);
        if (at < first)
            continue;
        if (at > last)
            break;
        table.add(item);
    }
    table.finish();
    // Six systems × 24 hours × 3 records gives 432 rows for the day.
    return table.record_rows();
}

void BM_export_one_day_of_a_year(benchmark::State& state)
{
    const year_of_logs& y = year();
    if (y.files.size() != systems * 8760) {
        state.SkipWithError("cannot make the year of logs");
        return;
    }
    int64_t read = 0;
    int64_t rows = 0;
    // bytes_read is measured around each export, but only the last iteration's value reaches the
    // counters.
    for (auto _ : state) {
        const int64_t before = bytes_read_so_far();
        rows = export_one_day(y.files);
        read = bytes_read_so_far() - before;
    }
    state.counters["files"] = double(y.files.size());
    state.counters["file_bytes"] = double(y.bytes);
    state.counters["bytes_read"] = double(read);
    state.counters["read_share_pct"] = 100.0 * double(read) / double(y.bytes);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_export_one_day_of_a_year)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
