/*
 * Splits a device's bytes into lines through one buffer. next scans the held bytes for a line feed
 * and calls fill when none is found. fill moves the unread tail to the front and grows the buffer
 * up to max_line plus chunk. Its read request starts at no more than 8 KB and doubles up to chunk.
 * Returned views point into this buffer, so the next call may move or replace what they show.
 */
#include "logging/log_line_source.h"
#include <algorithm>
#include <cstring>

namespace kestra {

namespace {
// A station's header is about 5 KB.
constexpr size_t first_read = 8 * 1024;
} // namespace

log_line_source::log_line_source(QIODevice& in, size_t max_line, size_t chunk)
    : in_(in), max_line_(max_line), capacity_(0), full_capacity_(max_line + chunk),
      next_read_(std::min<size_t>(first_read, chunk)), chunk_(chunk)
{
}

bool log_line_source::fill()
{
    if (at_end_)
        return false;
    // Compacting keeps the partial line at offset 0, so the read appends right after it.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // The buffer grows with the reads, so a short file or a header alone takes little memory.
    if (capacity_ - end_ < next_read_ && capacity_ < full_capacity_) {
        // From empty, the first fill allocates 8 KB. A later fill holding 8 KB unread and asking
        // for 16 KB grows the buffer to 24 KB.
        const size_t grown = std::min(full_capacity_, std::max(capacity_ * 2, end_ + next_read_));
        auto bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (end_ > 0)
            std::memcpy(bigger.get(), buffer_.get(), end_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    const size_t room = std::min(capacity_ - end_, next_read_);
    next_read_ = std::min(next_read_ * 2, chunk_);
    const qint64 got = in_.read(buffer_.get() + end_, qint64(room));
    // A read error and a zero-byte read both end the input, but only the error sets read_failed.
    // Later fills return false at once.
    if (got < 0)
        read_failed_ = true;
    if (got <= 0) {
        at_end_ = true;
        return false;
    }
    end_ += size_t(got);
    return true;
}

bool log_line_source::next(std::string_view& line)
{
    unterminated_ = false;
    too_long_ = false;
    size_t searched = 0;
    for (;;) {
        const char* start = buffer_.get() + begin_;
        const size_t available = end_ - begin_;
        // searched skips bytes already scanned before the last fill, so a long line is not
        // searched again from its start.
        const void* found = searched < available ? std::memchr(start + searched, '\n', available - searched) : nullptr;
        if (found) {
            const size_t length = size_t(static_cast<const char*>(found) - start);
            ++line_number_;
            consumed_ += int64_t(length + 1);
            begin_ += length + 1;
            // Whether all of it happened to be in the buffer or not.
            if (too_long_ || length >= max_line_) {
                too_long_ = true;
                line = std::string_view();
                return true;
            }
            // A CR directly before the LF is dropped, while a line ended by a lone LF keeps all
            // its bytes.
            line = std::string_view(start, length > 0 && start[length - 1] == '\r' ? length - 1 : length);
            return true;
        }
        searched = available;
        // Once max_line bytes are held with no line feed, they are counted as consumed and
        // discarded, which bounds memory at max_line plus chunk.
        if (available >= max_line_) {
            // Drop what is held of the overlong line and go on looking for its end.
            too_long_ = true;
            consumed_ += int64_t(available);
            begin_ = end_ = 0;
            searched = 0;
        }
        if (!fill()) {
            // A remainder without a final LF is returned as one last unterminated line. An empty
            // remainder ends with false unless an overlong line was being skipped.
            if (end_ == begin_ && !too_long_)
                return false;
            ++line_number_;
            consumed_ += int64_t(end_ - begin_);
            unterminated_ = true;
            too_long_ = too_long_ || end_ - begin_ >= max_line_;
            line = too_long_ ? std::string_view() : std::string_view(buffer_.get() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
    }
}

} // namespace kestra
