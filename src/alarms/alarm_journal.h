#pragma once
#include "alarms/alarm_journal_row.h"
#include "alarms/alarm_transition.h"
#include "logging/csv_row.h"
#include "platform/background_worker.h"
#include <QList>
#include <deque>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace kestra {

class alarm_journal_store;

// The alarm journal as the station keeps it: every alarm state change in an SQLite file. The
// event loop only hands changes over; a thread of the journal's own opens the file, writes what
// came meanwhile in one transaction and answers queries, so neither a slow disk nor a long query
// holds the loop. A journal that cannot be opened or written says so once through the notice
// sink and keeps the changes in memory (up to max_backlog) until a later write goes through.
class alarm_journal : public QObject {
    Q_OBJECT
public:
    static constexpr const char* default_file_name = "alarm_journal.db";
    // Changes kept while the file cannot be written; beyond it the oldest go, counted.
    static constexpr qsizetype max_backlog = 100000;

    using notice_sink = std::function<void(const QString&)>;
    using rows_handler = std::function<void(const QList<alarm_journal_row>& rows, const QString& error)>;
    // rows written, or error (empty on success).
    using export_handler = std::function<void(qint64 rows, const QString& error)>;

    // Opens path on the journal's thread; what fails is told through sink, on this thread.
    explicit alarm_journal(const QString& path, notice_sink sink = {}, QObject* parent = nullptr);
    // Writes what is still queued, then closes the file.
    ~alarm_journal() override;

    const QString& path() const { return path_; }

    // Queues one change: all the loop does for it.
    void append(const kestra::alarm_transition& t);

    // The rows filter passes, handed to done on the loop by a queued call; nothing when context
    // (an object of the loop's thread) is gone by then.
    void query(const alarm_journal_filter& filter, QObject* context, rows_handler done);
    // The alarms the journal holds rows of (for a filter's choice), handed over as query's rows.
    void alarm_ids(QObject* context, std::function<void(const QStringList& ids)> done);
    // The rows filter passes as a CSV table in path; the file is replaced only once complete.
    void export_csv(const alarm_journal_filter& filter, const QString& path, const csv_dialect& dialect,
                    QObject* context, export_handler done);

    // Returns once everything handed over before is written or answered (tests, shutdown).
    void wait_idle() { worker_.wait_idle(); }

private:
    // On the journal's thread.
    void write_pending();
    bool ensure_open();
    void tell(const QString& text);
    template <typename F>
    void on_loop(F&& call);
    // done(args...) on the loop, unless target is gone by then.
    template <typename Handler, typename... Args>
    void hand_back(const QPointer<QObject>& target, const Handler& done, Args... args);

    QString path_;
    notice_sink sink_;
    std::unique_ptr<alarm_journal_store> store_; // journal thread only
    QList<alarm_transition> backlog_;            // journal thread only: written next
    qint64 dropped_ = 0;                         // journal thread only
    bool failing_ = false;                       // journal thread only

    std::mutex mutex_;
    // Handed over by the loop, guarded by mutex_. A deque: a burst never moves what it holds, so
    // no append waits for a reallocation.
    std::deque<alarm_transition> queued_;
    bool write_posted_ = false;      // guarded by mutex_

    background_worker worker_; // last: its thread ends before the members it uses go
};

} // namespace kestra
