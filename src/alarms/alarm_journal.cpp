#include "alarms/alarm_journal.h"
#include "alarms/alarm_journal_csv.h"
#include "alarms/alarm_journal_store.h"
#include "platform/file_replace.h"
#include "platform/trace.h"

namespace kestra {

alarm_journal::alarm_journal(const QString& path, notice_sink sink, QObject* parent)
    : QObject(parent), path_(path), sink_(std::move(sink))
{
    worker_.post([this] {
        store_ = std::make_unique<alarm_journal_store>();
        ensure_open();
    });
}

alarm_journal::~alarm_journal()
{
    worker_.post([this] {
        write_pending();
        if (!backlog_.isEmpty())
            trace_line(QStringLiteral("alarm journal: %1 alarm changes could not be written to %2")
                           .arg(backlog_.size())
                           .arg(path_));
        // The connection goes on the thread that made it.
        store_.reset();
    });
    worker_.wait_idle();
}

void alarm_journal::append(const alarm_transition& t)
{
    bool post = false;
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(t);
        post = !write_posted_;
        write_posted_ = true;
    }
    // Changes that come while a write runs wait for the next one and go in its transaction.
    if (post)
        worker_.post([this] { write_pending(); });
}

template <typename F>
void alarm_journal::on_loop(F&& call)
{
    // The journal outlives every job of its thread; a call still queued when it goes is dropped.
    QMetaObject::invokeMethod(this, std::forward<F>(call), Qt::QueuedConnection);
}

template <typename Handler, typename... Args>
void alarm_journal::hand_back(const QPointer<QObject>& target, const Handler& done, Args... args)
{
    on_loop([target, done, args...] {
        if (target)
            done(args...);
    });
}

void alarm_journal::tell(const QString& text)
{
    // Told on the loop: the trace and the station's lines belong to its thread.
    on_loop([this, text] {
        trace_line(text);
        if (sink_)
            sink_(text);
    });
}

bool alarm_journal::ensure_open()
{
    if (store_->is_open())
        return true;
    if (store_->open(path_, alarm_journal_store::access::write))
        return true;
    if (!failing_)
        tell(QStringLiteral("Alarm journal cannot be used: %1").arg(store_->error()));
    failing_ = true;
    return false;
}

void alarm_journal::write_pending()
{
    std::deque<alarm_transition> came;
    {
        // Only the swap under the lock: the loop's append never waits for more than that.
        const std::lock_guard lock(mutex_);
        came.swap(queued_);
        write_posted_ = false;
    }
    for (alarm_transition& t : came)
        backlog_.append(std::move(t));
    if (backlog_.isEmpty())
        return;
    if (backlog_.size() > max_backlog) {
        const qsizetype over = backlog_.size() - max_backlog;
        backlog_.remove(0, over);
        dropped_ += over;
    }
    QList<alarm_journal_row> rows;
    rows.reserve(backlog_.size());
    for (const alarm_transition& t : std::as_const(backlog_))
        rows.append(journal_row_of(t));
    if (!ensure_open())
        return;
    if (!store_->append(rows)) {
        if (!failing_)
            tell(QStringLiteral("Alarm journal cannot be written: %1").arg(store_->error()));
        failing_ = true;
        // A file that went away or broke is opened again for the next write.
        store_->close();
        return;
    }
    backlog_.clear();
    if (failing_) {
        tell(dropped_ > 0 ? QStringLiteral("Alarm journal %1 written again; %2 alarm changes were lost").arg(path_).arg(dropped_)
                          : QStringLiteral("Alarm journal %1 written again").arg(path_));
        failing_ = false;
        dropped_ = 0;
    }
}

void alarm_journal::query(const alarm_journal_filter& filter, QObject* context, rows_handler done)
{
    QPointer<QObject> target(context);
    worker_.post([this, filter, target, done = std::move(done)] {
        QList<alarm_journal_row> rows;
        QString error;
        if (!ensure_open() || !store_->query(filter, [&](const alarm_journal_row& r) {
                rows.append(r);
                return true;
            }))
            error = store_->error();
        hand_back(target, done, std::move(rows), error);
    });
}

void alarm_journal::alarm_ids(QObject* context, std::function<void(const QStringList& ids)> done)
{
    QPointer<QObject> target(context);
    worker_.post([this, target, done = std::move(done)] {
        QStringList ids;
        if (ensure_open())
            store_->alarm_ids(ids);
        hand_back(target, done, std::move(ids));
    });
}

void alarm_journal::export_csv(const alarm_journal_filter& filter, const QString& path, const csv_dialect& dialect,
                               QObject* context, export_handler done)
{
    QPointer<QObject> target(context);
    worker_.post([this, filter, path, dialect, target, done = std::move(done)] {
        file_replacement file(path);
        qint64 rows = 0;
        QString error;
        if (!file.begin()) {
            error = path + QStringLiteral(": ") + file.outcome().error;
        } else if (!ensure_open()) {
            error = store_->error();
        } else {
            alarm_journal_csv table(file, dialect);
            if (!store_->query(filter, [&](const alarm_journal_row& r) {
                    table.add(r);
                    return true;
                }))
                error = store_->error();
            rows = table.rows();
            // A table cut short by a full disk is no export: the file that was there stays.
            if (error.isEmpty()) {
                table.finish();
                if (const replace_outcome done = file.commit(); !done.ok)
                    error = path + QStringLiteral(": ") + done.error;
            }
        }
        hand_back(target, done, rows, error);
    });
}

} // namespace kestra
