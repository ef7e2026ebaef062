#pragma once
#include <QIODevice>
#include <cstdint>
#include <string_view>
#include <memory>

namespace kestra {

// The lines of a file read in chunks through one fixed buffer, so a file of any size is read in
// the same memory. A line of max_line bytes or more is passed over whole and reported as too long.
// The first reads are small and grow to chunk: a caller that wants only the header (or stops
// early) reads little more than that.
class log_line_source {
public:
    explicit log_line_source(QIODevice& in, size_t max_line = 64 * 1024, size_t chunk = 256 * 1024);

    // The next line without CR LF (or a lone LF); false at the end. The view holds until the
    // next call.
    bool next(std::string_view& line);

    int64_t line_number() const { return line_number_; }
    // The last line ended at the end of the data without a line end: what a crash leaves.
    bool last_unterminated() const { return unterminated_; }
    bool last_too_long() const { return too_long_; }
    // Bytes of the input consumed so far.
    int64_t consumed() const { return consumed_; }
    // A read error of the device ended the lines early.
    bool read_failed() const { return read_failed_; }

private:
    bool fill();

    QIODevice& in_;
    size_t max_line_;
    std::unique_ptr<char[]> buffer_; // not cleared: only what was read is looked at
    size_t capacity_;
    size_t full_capacity_;
    size_t next_read_;
    size_t chunk_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool at_end_ = false;
    bool unterminated_ = false;
    bool too_long_ = false;
    bool read_failed_ = false;
    int64_t line_number_ = 0;
    int64_t consumed_ = 0;
};

} // namespace kestra
