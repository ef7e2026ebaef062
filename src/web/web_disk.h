#pragma once
#include "web/web_source.h"
#include <QDate>
#include <QIODevice>
#include <QJsonObject>
#include <QStringList>
#include <vector>

namespace kestra {

class chunk_pipe;

// What the browser view reads from the disk. Every function here runs on a thread of its own,
// never on the event loop; the places come from the station's settings, the client only chooses
// a system number and a date, both checked before anything is looked up.

// The measurement logs of one day in a system's log directory (daily or hourly periods), by name.
QStringList day_log_files(const web_log_place& place, QDate day);

// The day's logs as the CSV table of kestra-xlg export, written into out as it is made.
// False when a file could not be read as a log or out refused bytes.
bool write_day_csv(const QStringList& files, QIODevice& out);

// The lines of one day of the event file, as UTF-8 text with CR LF. False when the file could
// not be read or the pipe was cancelled; begins the pipe with found = whether the day has lines.
bool stream_event_day(const QString& event_path, QDate day, chunk_pipe& pipe);

// {"systems":[{"system","location","days":[...]}],"events":[days]}: the days that have logs per
// system and the days of the event file, newest first, as yyyy-mm-dd.
QJsonObject list_logs(const std::vector<web_log_place>& places, const QString& event_path);

// A QIODevice that writes into a chunk pipe (the CSV writer writes into a device).
class pipe_device final : public QIODevice {
public:
    explicit pipe_device(chunk_pipe& pipe) : pipe_(pipe) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    chunk_pipe& pipe_;
};

// "yyyy-mm-dd" as a date, invalid for anything else.
QDate parse_iso_day(const QString& text);

} // namespace kestra
