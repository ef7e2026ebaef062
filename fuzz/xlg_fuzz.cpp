// Arbitrary bytes as a measurement log. The first byte (or, for a log as it is, the size)
// picks how many bytes each read of the device hands over, so line ends, CR LF pairs and long lines fall on every buffer border. The
// file must read the same in any slices, every line must be whole and dated within its period
// and the day after, and the lines must export as CSV. Built as a libFuzzer target with clang;
// with other compilers the seed corpus in fuzz/corpus/xlg replays as a test.
#include "logging/log_csv_export.h"
#include "logging/log_reader.h"
#include "platform/trace.h"
#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>


using namespace kestra;

namespace {

[[noreturn]] void broken(const char* what, int64_t line)
{
    std::fprintf(stderr, "xlg fuzz: %s (line %lld)\n", what, static_cast<long long>(line));
    std::abort();
}

void check(bool ok, const char* what, int64_t line = 0)
{
    if (!ok)
        broken(what, line);
}

// A read-only device that hands over at most `slice` bytes a read.
class sliced_device final : public QIODevice {
public:
    sliced_device(const QByteArray& bytes, qint64 slice) : bytes_(bytes), slice_(slice)
    {
        // Unbuffered: each read of the reader is one readData, one slice.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min({max, slice_, qint64(bytes_.size()) - at_});
        if (n <= 0)
            return 0;
        std::copy_n(bytes_.constData() + at_, n, data);
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    qint64 slice_;
    qint64 at_ = 0;
};

// The checks every line must pass, whatever the bytes. A line may go back before the hour of
// its period (a clock put back stays on the period's day), never before the day.
void check_line(const log_line& line, log_time start, int64_t previous_line)
{
    const log_time day = std::chrono::floor<std::chrono::days>(start);
    check(line.line_number > previous_line, "line numbers do not increase", line.line_number);
    check(line.at >= day && line.at < day + std::chrono::days{2}, "a line dated outside its period's day and the next",
          line.line_number);
    if (line.kind == log_line_kind::linear)
        check(line.value_count >= 1 && line.value_count <= log_linear_values, "a REC1 line with a wrong value count",
              line.line_number);
}

bool same_line(const log_line& a, const log_line& b)
{
    return a.kind == b.kind && a.at == b.at && a.utc_offset == b.utc_offset && a.line_number == b.line_number && a.value_count == b.value_count
        && a.values == b.values && (!is_curve(a.kind) || a.points == b.points) && a.text == b.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    [[maybe_unused]] static const bool quiet = (set_trace_enabled(false), true);
    if (size == 0)
        return 0;
    // A log as it is (the seed corpus, whose files begin with "<?xml") picks its slices by its
    // size; anything else gives its first byte to the choice.
    const bool whole_input = data[0] == '<';
    const uint8_t pick = whole_input ? static_cast<uint8_t>(size) : data[0];
    const size_t skip = whole_input ? 0 : 1;
    const QByteArray file(reinterpret_cast<const char*>(data + skip), static_cast<qsizetype>(size - skip));
    const qint64 slice = 1 + pick % 64 * (pick >= 128 ? 97 : 1);

    QByteArray whole_bytes = file;
    QBuffer whole(&whole_bytes);
    whole.open(QIODevice::ReadOnly);
    sliced_device sliced(file, slice);
    // Both read side by side, line by line, so nothing of the file is held.
    log_reader a(whole, QStringLiteral("fuzz.xlg"));
    log_reader b(sliced, QStringLiteral("fuzz.xlg"));
    check(a.ok() == b.ok(), "the error depends on how the file is sliced");
    if (!a.ok()) {
        check(a.error().message() == b.error().message(), "the error depends on how the file is sliced");
        return 0;
    }
    check(a.header_cut() == b.header_cut(), "a cut header reads differently in other slices");
    QByteArray csv_bytes;
    QBuffer csv(&csv_bytes);
    csv.open(QIODevice::WriteOnly);
    log_csv_export table(csv, &csv, &csv);
    const log_time start = a.header().period_start();
    int64_t previous_line = 0;
    for (;;) {
        const log_line* x = a.next();
        const log_line* y = b.next();
        check((x == nullptr) == (y == nullptr), "the line count depends on how the file is sliced", previous_line);
        if (!x)
            break;
        check_line(*x, start, previous_line);
        check(same_line(*x, *y), "a line reads differently in other slices", x->line_number);
        previous_line = x->line_number;
        table.add(log_merge::item{x, &a, 0});
    }
    check(table.finish(), "the CSV could not be written");
    check(a.skipped_count() == b.skipped_count() && a.torn_count() == b.torn_count(),
          "passed-over lines depend on how the file is sliced");
    return 0;
}
