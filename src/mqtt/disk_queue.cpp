#include "mqtt/disk_queue.h"
#include "mqtt/crc32.h"
#include "platform/trace.h"
#include <QDir>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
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
    body += static_cast<char>((m.qos & 3) | (m.retain ? 4 : 0));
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
    return out.length >= 3 && out.length <= disk_queue::max_record_body;
}

void sync_to_disk(QFile& file)
{
    file.flush();
    ::fdatasync(file.handle());
}

} // namespace

disk_queue::disk_queue(QString directory, qint64 capacity_bytes, qint64 segment_bytes)
    : directory_(std::move(directory)), capacity_(capacity_bytes),
      segment_bytes_(segment_bytes > 0 ? segment_bytes : std::clamp<qint64>(capacity_bytes / 32, 64 * 1024, 16 * 1024 * 1024))
{
}

disk_queue::~disk_queue()
{
    save_index();
    if (writer_)
        sync_to_disk(*writer_);
}

QString disk_queue::segment_path(qint64 number) const
{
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
    if (!segments_.empty() && !find(acked_.segment))
        acked_ = {segments_.front().number, 0};
    for (size_t i = 0; i < segments_.size(); ++i)
        scan(segments_[i], i + 1 == segments_.size());
    cursor_ = acked_;
    pending_ = 0;
    for (const segment& s : segments_)
        pending_ += s.records - s.acked;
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
        if (!file.seek(offset) || !read_header(file, h) || offset + header_bytes + h.length > file_size)
            break;
        if (check_tail && crc32_of(file.read(h.length)) != h.crc)
            break;
        offset += header_bytes + h.length;
        ++s.records;
        if (s.number == acked_.segment && offset <= acked_.offset)
            ++s.acked;
    }
    s.size = offset;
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
    if (writer_)
        sync_to_disk(*writer_);
    writer_.reset();
    const qint64 number = segments_.empty() ? acked_.segment + 1 : segments_.back().number + 1;
    auto file = std::make_unique<QFile>(segment_path(number));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        trace_write_failure(QStringLiteral("MQTT queue: cannot create ") + file->fileName() + QLatin1Char(' ')
                            + file->errorString());
        return false;
    }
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
    const segment oldest = segments_.front();
    segments_.pop_front();
    dropped_ += oldest.records - oldest.acked;
    pending_ -= oldest.records - oldest.acked;
    if (reader_segment_ == oldest.number) {
        reader_.reset();
        reader_segment_ = -1;
    }
    QFile::remove(segment_path(oldest.number));
    const queue_position start{segments_.front().number, 0};
    acked_ = std::max(acked_, start);
    cursor_ = std::max(cursor_, start);
}

bool disk_queue::append(const queued_message& message)
{
    if (message.topic.size() > 0xFFFF || 3 + message.topic.size() + message.payload.size() > max_record_body) {
        trace_line(QStringLiteral("MQTT queue: a message of ") + QString::number(message.payload.size())
                   + QStringLiteral(" bytes for ") + QString::fromUtf8(message.topic) + QStringLiteral(" is too large, dropped"));
        return false;
    }
    const QByteArray record = encode(message);
    const qint64 size = record.size();
    if (size > capacity_)
        return false;
    while (!segments_.empty() && disk_bytes() + size > capacity_) {
        if (segments_.size() == 1 && !start_segment())
            return false;
        drop_oldest();
    }
    if (!writer_ || (segments_.back().size > 0 && segments_.back().size + size > segment_bytes_))
        if (!start_segment())
            return false;
    segment& tail = segments_.back();
    if (writer_->write(record) != size) {
        trace_write_failure(QStringLiteral("MQTT queue: cannot write ") + writer_->fileName() + QLatin1Char(' ')
                            + writer_->errorString());
        // A part written must not stay as a torn record in front of the next one.
        writer_->resize(tail.size);
        return false;
    }
    write_failed_ = false;
    tail.size += size;
    ++tail.records;
    ++pending_;
    return true;
}

void disk_queue::trace_write_failure(const QString& text)
{
    if (!write_failed_)
        trace_line(text);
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
        // What cannot be read back is skipped to the segment's end; appends go to a new one.
        trace_line(QStringLiteral("MQTT queue: damaged record in ") + segment_path(s.number) + QStringLiteral(" at byte ")
                   + QString::number(cursor_.offset) + QStringLiteral(", rest of the segment skipped"));
        s.size = cursor_.offset;
        if (tail) {
            writer_.reset();
            return std::nullopt;
        }
        cursor_ = {segments_[i + 1].number, 0};
    }
    return std::nullopt;
}

void disk_queue::rewind() { cursor_ = acked_; }

void disk_queue::acknowledge(queue_position end)
{
    if (end <= acked_)
        return;
    if (segment* s = find(end.segment)) {
        ++s->acked;
        --pending_;
    }
    acked_ = end;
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
    if (acked_ == saved_)
        return;
    QSaveFile index(directory_ + QLatin1Char('/') + QLatin1String(index_name));
    if (index.open(QIODevice::WriteOnly)) {
        index.write(QByteArray::number(acked_.segment) + ' ' + QByteArray::number(acked_.offset) + '\n');
        if (index.commit())
            saved_ = acked_;
    }
}

} // namespace kestra
