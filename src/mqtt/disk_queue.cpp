/*
 * Keeps messages in numbered append-only segment files and tracks three positions: acked_
 * (confirmed by the broker), saved_ (what the index last got) and cursor_ (the next record to hand
 * out). append encodes a record and evicts the oldest segments to honour capacity and the
 * free-space reserve. It then writes the record with write() on writer_'s descriptor, cutting back
 * any partial write. next reads from cursor_ through a separate reader_, skipping damaged records,
 * and acknowledge advances acked_ and removes segments behind it. sync_tick hands duplicated
 * descriptors and the index text to the flusher thread, while open rebuilds segments_ and the
 * counts by scanning the files.
 */
#include "mqtt/disk_queue.h"
#include "mqtt/crc32.h"
#include "platform/file_replace.h"
#include "platform/free_space.h"
#include "platform/trace.h"
#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace kestra {

namespace {

constexpr qint64 header_bytes = 8; // body length and CRC-32, little-endian
constexpr char index_name[] = "acked";

QByteArray encode(const queued_message& m)
{
    QByteArray body;
    body.reserve(3 + m.topic.size() + m.payload.size());
    // The flags byte holds qos in bits 0-1 and retain in bit 2; qos 1 with retain gives 0x05.
    body += static_cast<char>((m.qos & 3) | (m.retain ? 4 : 0));
    // append refuses topics over 0xFFFF bytes, so this 16-bit cast never cuts one short.
    const auto topic_length = static_cast<quint16>(m.topic.size());
    body += static_cast<char>(topic_length & 0xFF);
    body += static_cast<char>(topic_length >> 8);
    body += m.topic;
    body += m.payload;
    char header[header_bytes];
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), header);
    qToLittleEndian<quint32>(crc32_of(body), header + 4);
    return QByteArray(header, header_bytes) + body;
}

std::optional<queued_message> decode(const QByteArray& body)
{
    if (body.size() < 3)
        return std::nullopt;
    const auto topic_length = static_cast<quint16>(static_cast<uint8_t>(body[1]) | (static_cast<uint8_t>(body[2]) << 8));
    if (3 + topic_length > body.size())
        return std::nullopt;
    queued_message m;
    const auto flags = static_cast<uint8_t>(body[0]);
    m.qos = flags & 3;
    m.retain = (flags & 4) != 0;
    m.topic = body.mid(3, topic_length);
    m.payload = body.mid(3 + topic_length);
    return m;
}

struct record_header {
    quint32 length = 0;
    quint32 crc = 0;
};

bool read_header(QFile& file, record_header& out)
{
    char raw[header_bytes];
    if (file.read(raw, header_bytes) != header_bytes)
        return false;
    out.length = qFromLittleEndian<quint32>(raw);
    out.crc = qFromLittleEndian<quint32>(raw + 4);
    // read_header and valid_record_at share these bounds: at least the 3-byte fixed prefix and at
    // most max_record_body, so a damaged length never asks for a huge read.
    return out.length >= 3 && out.length <= disk_queue::max_record_body;
}

void sync_to_disk(QFile& file)
{
    file.flush();
    ::fdatasync(file.handle());
}

// Hands all of bytes to the file; the system's reason when it cannot (QFile says "Unknown
// error" for a write cut short by a full disk).
QString write_all(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // A partial write continues from where it stopped and EINTR retries; a zero return counts
        // as failure, so the loop cannot spin.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (n == 0)
            return QStringLiteral("nothing written");
        done += n;
    }
    return {};
}

// A failed write leaves the old index whole (its messages go again at worst) and says why.
bool write_index(const QString& path, const QByteArray& text)
{
    const replace_outcome replaced = replace_file(path, text);
    if (!replaced.ok)
        trace_line(QStringLiteral("MQTT queue: cannot save ") + path + QStringLiteral(": ") + replaced.error);
    return replaced.ok;
}

// The body of a record whose header and checksum hold at offset of data, if one does.
bool valid_record_at(const QByteArray& data, qint64 offset)
{
    if (offset + header_bytes > data.size())
        return false;
    const quint32 length = qFromLittleEndian<quint32>(data.constData() + offset);
    const quint32 crc = qFromLittleEndian<quint32>(data.constData() + offset + 4);
    // A candidate needs a plausible length, a body that fits in data and a matching CRC, so stray
    // bytes rarely pass as a record.
    if (length < 3 || length > disk_queue::max_record_body || offset + header_bytes + length > data.size())
        return false;
    return crc32_of(QByteArray::fromRawData(data.constData() + offset + header_bytes, length)) == crc;
}

// Where in data (which starts with a damaged record) the next whole record starts; -1 if none.
qint64 next_valid_record(const QByteArray& data)
{
    // Starts at 1 because offset 0 is the damaged record; the result is relative to data and so is
    // never 0.
    for (qint64 at = 1; at + header_bytes < data.size(); ++at)
        if (valid_record_at(data, at))
            return at;
    return -1;
}

} // namespace

// Default segment size: a capacity of 100 MiB gives 3.125 MiB; a capacity of 1 MiB gives 32 KiB,
// raised to the 64 KiB floor.
disk_queue::disk_queue(QString directory, qint64 capacity_bytes, qint64 segment_bytes)
    : directory_(std::move(directory)), capacity_(capacity_bytes),
      segment_bytes_(segment_bytes > 0 ? segment_bytes : std::clamp<qint64>(capacity_bytes / 32, 64 * 1024, 16 * 1024 * 1024))
{
}

disk_queue::~disk_queue()
{
    // save_index first waits for pending flushes; then the descriptors still owed and the open
    // segment are synced on this thread.
    save_index();
    sync_owed();
    if (writer_)
        sync_to_disk(*writer_);
}

void disk_queue::owe_sync(const QFile& file)
{
    // The flushing thread gets a descriptor of its own: the file may be closed or removed here
    // before the flush runs.
    const int fd = ::dup(file.handle());
    if (fd < 0) {
        // Traced only for the first failure in a row; a later dup that works clears the flag.
        if (!sync_failing_)
            trace_line(QStringLiteral("MQTT queue: cannot sync ") + file.fileName() + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(errno)));
        sync_failing_ = true;
        return;
    }
    sync_failing_ = false;
    owed_syncs_.push_back(fd);
}

void disk_queue::sync_owed()
{
    for (const int fd : owed_syncs_) {
        sync_call_(fd);
        ::close(fd);
    }
    owed_syncs_.clear();
}

void disk_queue::set_reserve(qint64 reserve_bytes, free_space_probe free_space)
{
    reserve_ = std::max<qint64>(0, reserve_bytes);
    // Without a probe, free_bytes is used; with a reserve, a first reading is taken at once so
    // appends are checked from the start.
    free_space_ = free_space ? std::move(free_space) : free_space_probe(&free_bytes);
    probe_free_space();
}

void disk_queue::probe_free_space()
{
    if (reserve_ > 0)
        free_estimate_ = free_space_(directory_);
}

bool disk_queue::make_room(qint64 size)
{
    // With no reserve, or a probe that gave no reading, room is never refused.
    if (reserve_ <= 0 || !free_estimate_)
        return true;
    // Example: 110 MB free, a 100 MB reserve and a 12 MB record give 98 < 100, so the oldest
    // segment goes and its size returns to the estimate. The loop stops at an empty front segment,
    // which would free nothing.
    while (*free_estimate_ - size < reserve_ && !segments_.empty() && segments_.front().size > 0) {
        // drop_oldest needs a segment after the one it removes, so a lone segment first gets an
        // empty successor.
        if (segments_.size() == 1 && !start_segment())
            return false;
        *free_estimate_ += segments_.front().size;
        drop_oldest();
        gave_way_ = true;
    }
    if (*free_estimate_ - size >= reserve_)
        return true;
    // The reserve is shown in whole MiB, rounded down.
    fail_write(QStringLiteral("MQTT queue: no room in ") + directory_,
               QStringLiteral("less than %1 MB would stay free for the logs").arg(reserve_ / (1024 * 1024)));
    return false;
}

void disk_queue::sync_tick()
{
    probe_free_space();
    // On a slow disk flushes would pile up, each holding a descriptor, and the end of a run
    // would wait for all of them: one at a time, and what is not flushed now goes with the next.
    if (flush_pending_.load())
        return;
    // Only the open segment is owed here; full ones were owed when start_segment closed them.
    if (writer_ && unflushed_)
        owe_sync(*writer_);
    unflushed_ = false;
    const bool index = acked_ != saved_;
    if (owed_syncs_.empty() && !index)
        return;
    const QString path = directory_ + QLatin1Char('/') + QLatin1String(index_name);
    const QByteArray text = index ? QByteArray::number(acked_.segment) + ' ' + QByteArray::number(acked_.offset) + '\n' : QByteArray();
    flush_pending_ = true;
    // The owed descriptors move into the task, which closes them, and owed_syncs_ is left empty
    // for the next tick.
    flusher_.post([this, fds = std::exchange(owed_syncs_, {}), path, text] {
        for (const int fd : fds) {
            sync_call_(fd);
            ::close(fd);
        }
        if (!text.isEmpty())
            write_index(path, text);
        // Cleared last, so sync_tick posts nothing more until this task is wholly done.
        flush_pending_ = false;
    });
    // A failed write is tried again with the next position; at worst acknowledged messages go again.
    saved_ = acked_;
}

QString disk_queue::segment_path(qint64 number) const
{
    // Twelve zero-padded digits make name order match number order: 42 becomes 000000000042.seg.
    return directory_ + QStringLiteral("/%1.seg").arg(number, 12, 10, QLatin1Char('0'));
}

bool disk_queue::open()
{
    if (!QDir().mkpath(directory_)) {
        trace_line(QStringLiteral("MQTT queue: cannot create ") + directory_);
        return false;
    }
    QFile index(directory_ + QLatin1Char('/') + QLatin1String(index_name));
    if (index.open(QIODevice::ReadOnly)) {
        // simplified drops the newline and extra spaces; any other shape leaves acked_ at segment
        // 0, offset 0.
        const QList<QByteArray> parts = index.readAll().simplified().split(' ');
        if (parts.size() == 2) {
            acked_ = {parts[0].toLongLong(), parts[1].toLongLong()};
            saved_ = acked_;
        }
    }
    std::vector<qint64> numbers;
    for (const QString& name : QDir(directory_).entryList({QStringLiteral("*.seg")}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const qint64 number = name.chopped(4).toLongLong(&ok);
        if (ok)
            numbers.push_back(number);
    }
    // The acknowledged segment is never removed while later ones exist; an index naming one
    // beyond every file is not this queue's, and nothing is removed on its word.
    if (!numbers.empty() && acked_.segment > numbers.back()) {
        trace_line(QStringLiteral("MQTT queue: the index of ") + directory_
                   + QStringLiteral(" names no segment on disk; everything queued is sent again"));
        acked_ = saved_ = {numbers.front(), 0};
    }
    for (const qint64 number : numbers) {
        if (number < acked_.segment) {
            QFile::remove(segment_path(number));
            continue;
        }
        segments_.push_back({number, 0, 0, 0});
    }
    // If the acknowledged segment is gone, reading starts at the first segment left.
    if (!segments_.empty() && !find(acked_.segment))
        acked_ = {segments_.front().number, 0};
    for (size_t i = 0; i < segments_.size(); ++i)
        scan(segments_[i], i + 1 == segments_.size());
    cursor_ = acked_;
    pending_ = 0;
    for (const segment& s : segments_)
        pending_ += s.records - s.acked;
    // The newest segment is reopened for appending only while it has room; otherwise, or if
    // opening fails, append starts a new segment.
    if (!segments_.empty() && segments_.back().size < segment_bytes_) {
        writer_ = std::make_unique<QFile>(segment_path(segments_.back().number));
        if (!writer_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            writer_.reset();
    }
    return true;
}

bool disk_queue::scan(segment& s, bool check_tail)
{
    QFile file(segment_path(s.number));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 file_size = file.size();
    qint64 offset = 0;
    record_header h;
    while (offset < file_size) {
        // A whole record is a header in range whose body fits in the file; for the tail, the CRC
        // is read and checked too.
        bool whole = file.seek(offset) && read_header(file, h) && offset + header_bytes + h.length <= file_size;
        if (whole && check_tail)
            whole = crc32_of(file.read(h.length)) == h.crc;
        qint64 end = offset + header_bytes + h.length;
        if (!whole) {
            // Damage with whole records after it is one lost record, passed over (and said) when
            // it is read; without, it is the torn end of a crash.
            file.seek(offset);
            // next is relative to offset, and the damaged bytes count as one record.
            const qint64 next = next_valid_record(file.read(file_size - offset));
            if (next < 0)
                break;
            end = offset + next;
        }
        offset = end;
        ++s.records;
        // Records ending at or before the acknowledged offset count as acknowledged: with the
        // offset at 300 and records ending at 100, 200, 300 and 400, three do.
        if (s.number == acked_.segment && offset <= acked_.offset)
            ++s.acked;
    }
    s.size = offset;
    // offset stops short only at a break. The cut is made on disk for the newest segment only; for
    // the others it is made in memory through s.size.
    if (offset < file_size) {
        trace_line(QStringLiteral("MQTT queue: ") + file.fileName() + QStringLiteral(" ends in a torn record at byte ")
                   + QString::number(offset) + QStringLiteral(", cut off"));
        file.close();
        if (check_tail)
            QFile::resize(segment_path(s.number), offset);
    }
    if (s.number == acked_.segment)
        acked_.offset = std::min(acked_.offset, offset);
    return true;
}

disk_queue::segment* disk_queue::find(qint64 number)
{
    for (segment& s : segments_)
        if (s.number == number)
            return &s;
    return nullptr;
}

bool disk_queue::start_segment()
{
    // A full segment is synced with the next flush.
    if (writer_ && unflushed_)
        owe_sync(*writer_);
    unflushed_ = false;
    writer_.reset();
    // Numbers only go up: the new one follows the newest segment, or the acknowledged one when no
    // segment is left.
    const qint64 number = segments_.empty() ? acked_.segment + 1 : segments_.back().number + 1;
    auto file = std::make_unique<QFile>(segment_path(number));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail_write(QStringLiteral("MQTT queue: cannot create ") + file->fileName(), file->errorString());
        return false;
    }
    // An empty queue moves its positions to the new segment, so next and acknowledge refer to a
    // file that exists.
    if (segments_.empty())
        acked_ = cursor_ = {number, 0};
    segments_.push_back({number, 0, 0, 0});
    writer_ = std::move(file);
    return true;
}

qint64 disk_queue::disk_bytes() const
{
    qint64 total = 0;
    for (const segment& s : segments_)
        total += s.size;
    return total;
}

void disk_queue::drop_oldest()
{
    // Copied before pop_front; callers keep at least two segments, since front() is read again
    // after the pop.
    const segment oldest = segments_.front();
    segments_.pop_front();
    // The removed segment's unacknowledged records are lost, so they leave pending_ and join
    // dropped_.
    dropped_ += oldest.records - oldest.acked;
    pending_ -= oldest.records - oldest.acked;
    if (reader_segment_ == oldest.number) {
        reader_.reset();
        reader_segment_ = -1;
    }
    QFile::remove(segment_path(oldest.number));
    const queue_position start{segments_.front().number, 0};
    // Positions inside the removed segment move to the start of the new first one; later positions
    // stay.
    acked_ = std::max(acked_, start);
    cursor_ = std::max(cursor_, start);
}

bool disk_queue::append(const queued_message& message)
{
    // This is the bound read_header applies, so every record written can be read back.
    if (message.topic.size() > 0xFFFF || 3 + message.topic.size() + message.payload.size() > max_record_body) {
        trace_line(QStringLiteral("MQTT queue: a message of ") + QString::number(message.payload.size())
                   + QStringLiteral(" bytes for ") + QString::fromUtf8(message.topic) + QStringLiteral(" is too large, dropped"));
        ++dropped_;
        return false;
    }
    const QByteArray record = encode(message);
    const qint64 size = record.size();
    // A record larger than the whole capacity could never fit, even with every segment dropped.
    if (size > capacity_) {
        ++dropped_;
        return false;
    }
    if (!make_room(size)) {
        ++dropped_;
        return false;
    }
    // disk_bytes sums every segment on each pass; drop_oldest shrinks the sum by the front
    // segment's size.
    while (!segments_.empty() && disk_bytes() + size > capacity_) {
        if (segments_.size() == 1 && !start_segment()) {
            ++dropped_;
            return false;
        }
        drop_oldest();
    }
    // An empty tail takes a record of any size, so a record larger than segment_bytes_ gets a
    // segment to itself.
    if (!writer_ || (segments_.back().size > 0 && segments_.back().size + size > segment_bytes_))
        if (!start_segment()) {
            ++dropped_;
            return false;
        }
    segment& tail = segments_.back();
    const QString failure = write_all(writer_->handle(), record);
    if (!failure.isEmpty()) {
        fail_write(QStringLiteral("MQTT queue: cannot write ") + writer_->fileName(), failure);
        // A part written must not stay as a torn record in front of the next one.
        writer_->resize(tail.size);
        ++dropped_;
        return false;
    }
    write_failed_ = false;
    unflushed_ = true;
    if (free_estimate_)
        *free_estimate_ -= size;
    tail.size += size;
    ++tail.records;
    ++pending_;
    return true;
}

void disk_queue::fail_write(const QString& text, const QString& reason)
{
    write_error_ = reason;
    // write_error_ always holds the latest reason; the trace line marks only the start of a run of
    // failures.
    if (!write_failed_)
        trace_line(text + QLatin1Char(' ') + reason);
    write_failed_ = true;
}

bool disk_queue::open_reader(qint64 number, qint64 offset)
{
    if (reader_segment_ != number || !reader_) {
        reader_ = std::make_unique<QFile>(segment_path(number));
        reader_segment_ = number;
        if (!reader_->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            reader_.reset();
            reader_segment_ = -1;
            return false;
        }
    }
    return reader_->pos() == offset || reader_->seek(offset);
}

std::optional<std::pair<queued_message, queue_position>> disk_queue::next()
{
    if (!segments_.empty())
        cursor_ = std::max(cursor_, queue_position{segments_.front().number, 0});
    for (size_t i = 0; i < segments_.size(); ++i) {
        segment& s = segments_[i];
        if (s.number != cursor_.segment)
            continue;
        const bool tail = i + 1 == segments_.size();
        if (cursor_.offset >= s.size) {
            // At the end of the tail there is nothing yet; later appends are found from the same
            // cursor.
            if (tail)
                return std::nullopt;
            cursor_ = {segments_[i + 1].number, 0};
            continue;
        }
        record_header h;
        if (open_reader(s.number, cursor_.offset) && read_header(*reader_, h)
            && cursor_.offset + header_bytes + h.length <= s.size) {
            const QByteArray body = reader_->read(h.length);
            if (crc32_of(body) == h.crc)
                if (auto m = decode(body)) {
                    cursor_.offset += header_bytes + h.length;
                    return std::make_pair(std::move(*m), cursor_);
                }
        }
        // What cannot be read back loses that record only: reading goes on at the next record
        // whose header and checksum hold.
        if (skip_damaged(s)) {
            // Repeats the same segment at the new offset; at i 0 the unsigned wrap is undone by
            // ++i.
            --i;
            continue;
        }
        if (tail)
            return std::nullopt;
        cursor_ = {segments_[i + 1].number, 0};
    }
    return std::nullopt;
}

bool disk_queue::skip_damaged(segment& s)
{
    const qint64 from = cursor_.offset;
    QFile file(segment_path(s.number));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly) && file.seek(from))
        data = file.read(s.size - from);
    const qint64 next = next_valid_record(data);
    const bool found = next > 0;
    // Said and counted once: after a rewind the reader passes it again. The record was counted
    // when the segment was read; it is lost, not pending.
    const bool first_time = counted_damage_.insert({s.number, from}).second;
    if (first_time)
        trace_line(QStringLiteral("MQTT queue: damaged record in ") + segment_path(s.number) + QStringLiteral(" at byte ")
               + QString::number(from) + (found ? QStringLiteral(", reading goes on at byte ") + QString::number(from + next)
                                                : QStringLiteral(", nothing readable after it")));
    // The guard keeps pending_ from going negative, and marking the record acknowledged keeps
    // drop_oldest from counting it again.
    if (first_time && pending_ > 0) {
        --pending_;
        ++dropped_;
        ++s.acked;
    }
    if (found) {
        cursor_.offset = from + next;
        return true;
    }
    // Nothing readable after it: the segment ends here for the reader, and appends go to a
    // new one.
    cursor_.offset = s.size;
    // Appends must not land after bytes the reader will never pass.
    if (&s == &segments_.back())
        writer_.reset();
    return false;
}

void disk_queue::rewind() { cursor_ = acked_; }

void disk_queue::acknowledge(queue_position end)
{
    // Acknowledgements at or before the current position are ignored, so a duplicate counts once.
    if (end <= acked_)
        return;
    // The segment may already have been dropped; then only the position moves.
    if (segment* s = find(end.segment)) {
        ++s->acked;
        --pending_;
    }
    acked_ = end;
    // At least one segment stays, and a reader on a segment being removed is closed first.
    while (segments_.size() > 1 && segments_.front().number < acked_.segment) {
        if (reader_segment_ == segments_.front().number) {
            reader_.reset();
            reader_segment_ = -1;
        }
        QFile::remove(segment_path(segments_.front().number));
        segments_.pop_front();
    }
}

void disk_queue::save_index()
{
    // A flush still queued must not write an older position over this one.
    flusher_.wait_idle();
    if (acked_ == saved_)
        return;
    if (write_index(directory_ + QLatin1Char('/') + QLatin1String(index_name),
                    QByteArray::number(acked_.segment) + ' ' + QByteArray::number(acked_.offset) + '\n'))
        saved_ = acked_;
}

} // namespace kestra
