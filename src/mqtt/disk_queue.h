#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include "platform/background_worker.h"
#include <atomic>
#include <unistd.h>
#include <deque>
#include <set>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestra {

// One message waiting for the broker.
struct queued_message {
    QByteArray topic;
    QByteArray payload;
    int qos = 1;
    bool retain = false;
    bool operator==(const queued_message&) const = default;
};

// A place in the queue: a segment file and a byte offset in it.
struct queue_position {
    qint64 segment = 0;
    qint64 offset = 0;
    auto operator<=>(const queue_position&) const = default;
};

// The messages between the station and the broker, on disk so that neither a lost broker nor a
// station restart loses one. Append-only segment files "<n>.seg" in one directory, each record
// a length, a CRC-32 and the message; a small index file "acked" holds the position up to which
// the broker has acknowledged. Segments wholly acknowledged are removed; when the queue would
// grow beyond its capacity, the oldest segment goes and its unsent messages are counted as
// dropped.
//
// Durability: every record is handed to the operating system with one write() as it is
// appended, so a crash of the station loses nothing written. The data written is synced to the
// disk at every sync_tick (the owner calls it once a second) and when a segment is full, the
// index whenever it is saved; the flushes run on a thread of their own, so the caller never
// waits on the disk. A power cut may therefore lose the last second or two of messages and
// resend up to a second of acknowledged ones: a sync per message would cost a disk flush ten
// times a second per line for data that QoS 1 may deliver twice anyway.
class disk_queue {
public:
    // segment_bytes 0: a 32nd of the capacity, between 64 KiB and 16 MiB.
    disk_queue(QString directory, qint64 capacity_bytes, qint64 segment_bytes = 0);
    ~disk_queue();
    disk_queue(const disk_queue&) = delete;
    disk_queue& operator=(const disk_queue&) = delete;

    // The queue gives way to the logs: it never grows into the last reserve_bytes of its file
    // system; the oldest messages go first (counted as dropped), and a message that would still
    // not fit is not queued. free_space asks the file system (at open and at every sync_tick,
    // and counted down by what is appended in between); tests give their own.
    using free_space_probe = std::function<std::optional<qint64>(const QString& directory)>;
    void set_reserve(qint64 reserve_bytes, free_space_probe free_space = {});

    // Opens or creates the directory and reads what an earlier run left: the acknowledged
    // position and every record after it. A torn record at the end of the newest segment (a
    // crash mid-write) is cut off with a trace line. False (traced) when the directory cannot be
    // used.
    bool open();

    // Appends one message after the others; the oldest are dropped first when it would not fit.
    // False (traced once until a write works again) when it cannot be written.
    bool append(const queued_message& message);

    // The next message after the send cursor and the position just after it (what acknowledge
    // takes); the cursor moves past it. Nothing when every message has been handed out.
    std::optional<std::pair<queued_message, queue_position>> next();
    // The send cursor goes back to the acknowledged position: whatever was handed out and not
    // acknowledged is handed out again (after a lost connection).
    void rewind();
    // The broker has the message that ends at end; messages are acknowledged in queue order.
    void acknowledge(queue_position end);
    // Writes the acknowledged position to the index (atomically), when it moved, and waits for
    // it (the end of a run).
    void save_index();
    // The once-a-second flush: the data appended since the last one and the acknowledged
    // position go to the disk on the flushing thread.
    void sync_tick();
    // What syncs a segment's data on the flushing thread (fdatasync; tests give a slow disk).
    using sync_call = std::function<int(int fd)>;
    void set_sync_call(sync_call call) { sync_call_ = std::move(call); }
    // Returns once the flushes asked for so far are done (tests).
    void wait_for_flushes() { flusher_.wait_idle(); }

    // Whether messages were dropped to leave the reserve free since this was last asked.
    bool take_gave_way() { return std::exchange(gave_way_, false); }
    // Whether the last append failed, and the system's reason.
    bool writing_fails() const { return write_failed_; }
    const QString& write_error() const { return write_error_; }

    // Messages not yet acknowledged, messages dropped since open (not queued, or removed
    // unsent), bytes on disk.
    qint64 pending() const { return pending_; }
    qint64 dropped() const { return dropped_; }
    qint64 disk_bytes() const;
    qint64 capacity() const { return capacity_; }
    queue_position acknowledged() const { return acked_; }
    const QString& directory() const { return directory_; }

    // Largest topic plus payload a record may hold.
    static constexpr qint64 max_record_body = 16 * 1024 * 1024;

private:
    struct segment {
        qint64 number = 0;
        qint64 size = 0;
        qint64 records = 0;
        qint64 acked = 0; // records of this segment acknowledged
    };

    QString segment_path(qint64 number) const;
    bool scan(segment& s, bool check_tail);
    segment* find(qint64 number);
    bool start_segment();
    void drop_oldest();
    bool open_reader(qint64 number, qint64 offset);
    void fail_write(const QString& text, const QString& reason);
    void owe_sync(const QFile& file);
    void sync_owed();
    bool skip_damaged(segment& s);
    bool make_room(qint64 size);
    void probe_free_space();

    QString directory_;
    qint64 capacity_;
    qint64 segment_bytes_;
    std::deque<segment> segments_;
    std::unique_ptr<QFile> writer_;
    std::unique_ptr<QFile> reader_;
    qint64 reader_segment_ = -1;
    queue_position acked_;
    queue_position saved_;
    queue_position cursor_;
    qint64 pending_ = 0;
    qint64 dropped_ = 0;
    bool write_failed_ = false;
    QString write_error_;
    bool unflushed_ = false;
    qint64 reserve_ = 0;
    free_space_probe free_space_;
    std::optional<qint64> free_estimate_;
    bool gave_way_ = false;
    std::atomic<bool> flush_pending_ = false;
    bool sync_failing_ = false;
    std::vector<int> owed_syncs_;
    sync_call sync_call_ = [](int fd) { return ::fdatasync(fd); }; // descriptors of written segments the next flush syncs
    std::set<queue_position> counted_damage_;
    // Last member: ends (running what is queued) before the files above close.
    background_worker flusher_;
};

} // namespace kestra
