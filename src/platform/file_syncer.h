#pragma once
#include "platform/background_worker.h"
#include <QString>
#include <QStringList>
#include <atomic>
#include <set>

namespace kestra {

// Brings files that are appended to line by line (the measurement logs, the event file) to the
// disk, on a thread of its own so the event loop never waits on a slow medium. The owner asks
// once a second; a round still running is not doubled (a slow disk then syncs less often, never
// piles up rounds), and a file seen for the first time gets its folder synced too, so its name
// survives a power cut with its lines.
class file_syncer {
public:
    // Starts a round over paths unless one is still running; false when one was.
    bool sync(const QStringList& paths);
    // Returns once the round asked for is done (tests, the end of a run).
    void wait_idle() { worker_.wait_idle(); }
    // Rounds run so far (tests, benchmarks).
    int rounds() const { return rounds_.load(); }

private:
    void sync_now(const QStringList& paths);

    std::atomic<bool> running_ = false;
    std::atomic<int> rounds_ = 0;
    std::set<QString> known_; // the worker's own: files whose folder was synced
    // Last member: ends (running the round still queued) before the rest goes.
    background_worker worker_;
};

} // namespace kestra
