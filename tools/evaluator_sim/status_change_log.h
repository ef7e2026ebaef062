#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <utility>

namespace kestra::sim {

// What the station can have heard from each Evaluator, one line per change, for a test to hold
// the station's alarms against:
//   "2026-12-13T19:00:01.250 COM3 words 00A3 0000"  a status frame with new words left whole
//   "2026-12-13T19:00:20.000 COM3 silent"           nothing more leaves (muted, unplugged)
//   "2026-12-13T19:00:30.100 COM3 speaking"         the first whole frame after that
// Each line is flushed when written, so a reader sees it while the simulator runs.
class status_change_log {
public:
    // False, with the reason in *why, when the file cannot be created.
    bool open(const QString& path, QString* why);
    void record(int com_number, const QByteArray& what);

private:
    QFile file_;
};

// What one Evaluator last put on its line, so only changes are recorded.
class status_change_tracker {
public:
    status_change_tracker(status_change_log* log, int com_number) : log_(log), com_(com_number) {}

    // A frame left whole: a status frame may carry new words; any frame ends a silence.
    void frame_sent(const QByteArray& frame);
    // Nothing leaves the line from now on until the next frame_sent.
    void fell_silent();

private:
    status_change_log* log_;
    int com_;
    std::optional<std::pair<QByteArray, QByteArray>> words_;
    bool silent_ = false;
};

} // namespace kestra::sim
