#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace kestra {

// Collects the frames of one channel from the bytes of its serial line: ":" starts a frame (a
// second ":" throws the partial one away), CR then LF ends it, anything else inside a frame is
// kept (also after a CR not yet followed by LF), bytes outside a frame are dropped. A frame
// may arrive split over any number of chunks. The frame handed on is ":" ... + CR LF.
//
// No valid frame is longer than 265 characters, so a partial frame that grows past
// max_frame_chars is dropped with a trace line and the assembler waits for the next ":".
class frame_assembler {
public:
    static constexpr qsizetype max_frame_chars = 1024;

    explicit frame_assembler(int channel = 0) : channel_(channel) {}

    // Processes the chunk in order; calls on_frame(const QByteArray& frame) for every frame
    // completed, while the chunk is being processed.
    template <typename OnFrame>
    void feed(QByteArrayView chunk, OnFrame&& on_frame);

    bool frame_started() const { return started_; }
    bool cr_seen() const { return cr_seen_; }
    // The frame being collected (or the last one delivered, until the next ":").
    const QByteArray& buffer() const { return buffer_; }
    // Partial frames dropped for their length since construction.
    uint64_t overlong_dropped() const { return overlong_dropped_; }
    void reset();

private:
    void start_frame();
    void drop_overlong();
    const QByteArray& complete_frame();

    int channel_;
    QByteArray buffer_;
    bool started_ = false;
    bool cr_seen_ = false;
    uint64_t overlong_dropped_ = 0;
};

template <typename OnFrame>
void frame_assembler::feed(QByteArrayView chunk, OnFrame&& on_frame)
{
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end) {
        if (!started_) {
            // Outside a frame only ":" matters.
            while (p < end && *p != ':')
                ++p;
            if (p == end)
                return;
        }
        const char c = *p;
        if (c == ':') {
            start_frame();
            ++p;
            continue;
        }
        if (c == '\r') {
            cr_seen_ = true;
            ++p;
            continue;
        }
        if (c == '\n') {
            ++p;
            if (cr_seen_)
                on_frame(complete_frame());
            continue;
        }
        // A run of ordinary characters goes in at once.
        const char* run = p;
        while (p < end && *p != ':' && *p != '\r' && *p != '\n')
            ++p;
        const qsizetype n = p - run;
        if (buffer_.size() + n > max_frame_chars) {
            drop_overlong();
            continue;
        }
        buffer_.append(run, n);
    }
}

} // namespace kestra
