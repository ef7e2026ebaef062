/*
 * Keeps the alarm journal in SQLite through one named Qt Sql connection per store. open adds and
 * configures the connection; for writing it also sets WAL and creates the table and indexes.
 * append inserts a batch in one transaction, and query builds a filtered statement with bound
 * values and streams its rows to a callback. Every failure goes through fail, which records the
 * path and reason in error_ and returns false. Because open calls close first, a store can be
 * opened again.
 */
#include "alarms/alarm_journal_store.h"
#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kestra {

namespace {

// Counts stores across the whole process so every connection name differs; Qt keys connections by
// name, and a second addDatabase with the same name would replace the first.
QAtomicInteger<quint64> connections_made;

// The filters the journal window and the export use: the time range alone, a system, an alarm
// (of any system or of one), each with a range.
const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS alarm_journal ("
    " id INTEGER PRIMARY KEY,"
    " utc_ms INTEGER NOT NULL,"
    " local_time TEXT NOT NULL,"
    " system INTEGER NOT NULL,"
    " location TEXT NOT NULL,"
    " alarm_id TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " acknowledged_by TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS alarm_journal_time ON alarm_journal (utc_ms)",
    "CREATE INDEX IF NOT EXISTS alarm_journal_system ON alarm_journal (system, utc_ms)",
    "CREATE INDEX IF NOT EXISTS alarm_journal_system_alarm ON alarm_journal (system, alarm_id, utc_ms)",
    "CREATE INDEX IF NOT EXISTS alarm_journal_alarm ON alarm_journal (alarm_id, utc_ms)",
};

} // namespace

// The first store gets "kestra_alarm_journal_0", the next "_1"; the name stays for the store's
// life, so reopening reuses it.
alarm_journal_store::alarm_journal_store()
    : connection_(QStringLiteral("kestra_alarm_journal_%1").arg(connections_made.fetchAndAddRelaxed(1)))
{
}

alarm_journal_store::~alarm_journal_store()
{
    close();
}

void alarm_journal_store::close()
{
    // Nothing to do when no connection was ever added, or close already removed it.
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        // The handle lives only in this block, so none is left when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

// Always false, so a failing step can return fail(...); the result reads "<path>: cannot open:
// <reason>".
bool alarm_journal_store::fail(const QString& what, const QString& reason)
{
    error_ = path_ + QStringLiteral(": ") + what + QStringLiteral(": ") + reason;
    return false;
}

bool alarm_journal_store::run(const QString& statement)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (q.exec(statement))
        return true;
    return fail(QStringLiteral("cannot prepare the journal"), q.lastError().text());
}

bool alarm_journal_store::open(const QString& path, access how)
{
    // Removes any earlier connection before addDatabase reuses the name.
    close();
    path_ = path;
    error_.clear();
    // The connection is closed only once no handle of it is left, or Qt warns that it is in use.
    const bool ok = open_connection(how);
    // Also clears open_ when db.open succeeded but a later step failed.
    if (!ok)
        close();
    return ok;
}

bool alarm_journal_store::open_connection(access how)
{
    // The connection belongs to the calling thread, so this store must be used on that thread
    // only.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    // Another connection (the tool, a second window) may hold the lock for a moment.
    db.setConnectOptions(how == access::read_only ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return fail(QStringLiteral("cannot open"), db.lastError().text());
    open_ = true;
    if (how == access::read_only) {
        // A file that is no database opens without complaint; its first read says so.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'alarm_journal'")) || !q.next())
            return fail(QStringLiteral("cannot read"), q.lastError().text());
        // Exactly one table of that name must exist, or the file is refused.
        if (q.value(0).toInt() != 1)
            return fail(QStringLiteral("cannot read"), QStringLiteral("no alarm journal in this file"));
        return true;
    }
    // WAL: a reader never waits for the writer, and a cut-off commit leaves the file whole.
    // FULL: a committed row survives a power cut too; the cost is the journal thread's.
    bool ok = run(QStringLiteral("PRAGMA journal_mode = WAL")) && run(QStringLiteral("PRAGMA synchronous = FULL"));
    if (ok && journal_mode() != QStringLiteral("wal"))
        ok = fail(QStringLiteral("cannot prepare the journal"), QStringLiteral("SQLite refuses WAL mode here"));
    // Once a step has failed, the remaining statements are skipped; IF NOT EXISTS makes opening an
    // existing journal harmless.
    for (const char* statement : schema)
        ok = ok && run(QString::fromLatin1(statement));
    return ok;
}

bool alarm_journal_store::alarm_ids(QStringList& out)
{
    if (!open_)
        return fail(QStringLiteral("cannot read"), QStringLiteral("the journal is not open"));
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DISTINCT alarm_id FROM alarm_journal ORDER BY alarm_id")))
        return fail(QStringLiteral("cannot read"), q.lastError().text());
    // Appends to out without clearing it first.
    while (q.next())
        out << q.value(0).toString();
    return true;
}

QString alarm_journal_store::journal_mode()
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("PRAGMA journal_mode")) || !q.next())
        return QString();
    return q.value(0).toString().toLower();
}

bool alarm_journal_store::append(const QList<alarm_journal_row>& rows)
{
    if (!open_)
        return fail(QStringLiteral("cannot write"), QStringLiteral("the journal is not open"));
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // If any insert or the commit fails, the rollback removes every row of the batch.
    if (!db.transaction())
        return fail(QStringLiteral("cannot write"), db.lastError().text());
    QSqlQuery q(db);
    // An empty text (no location yet, nobody acknowledged) is a null QString more often than
    // not, and Qt binds that as NULL.
    bool ok = q.prepare(QStringLiteral("INSERT INTO alarm_journal (utc_ms, local_time, system, location, alarm_id, text, "
                                       "state, acknowledged_by) VALUES (?, ?, ?, COALESCE(?, ''), ?, COALESCE(?, ''), ?, COALESCE(?, ''))"));
    for (qsizetype i = 0; ok && i < rows.size(); ++i) {
        const alarm_journal_row& r = rows[i];
        q.bindValue(0, r.utc_ms);
        q.bindValue(1, r.local_time);
        q.bindValue(2, r.system);
        q.bindValue(3, r.location);
        q.bindValue(4, r.alarm_id);
        q.bindValue(5, r.text);
        q.bindValue(6, r.state);
        q.bindValue(7, r.by);
        ok = q.exec();
    }
    // The failing insert's reason is taken here, before finish ends the statement ahead of commit
    // or rollback.
    const QString reason = q.lastError().text();
    q.finish();
    if (ok && db.commit())
        return true;
    // A commit failure is reported with the connection's error, an insert failure with the
    // statement's.
    const QString why = ok ? db.lastError().text() : reason;
    db.rollback();
    return fail(QStringLiteral("cannot write"), why);
}

bool alarm_journal_store::query(const alarm_journal_filter& filter,
                                const std::function<bool(const alarm_journal_row&)>& each)
{
    if (!open_)
        return fail(QStringLiteral("cannot read"), QStringLiteral("the journal is not open"));
    // Every value the operator typed is bound, never written into the statement.
    QString sql = QStringLiteral("SELECT utc_ms, local_time, system, location, alarm_id, text, state, acknowledged_by "
                                 "FROM alarm_journal WHERE 1 = 1");
    QVariantList values;
    // A filter {from 1000, system 3, limit 50} gives "... AND utc_ms >= ? AND system = ? ORDER BY
    // utc_ms, id LIMIT ?" with values 1000, 3, 50.
    if (filter.from_utc_ms) {
        sql += QStringLiteral(" AND utc_ms >= ?");
        values << *filter.from_utc_ms;
    }
    if (filter.to_utc_ms) {
        sql += QStringLiteral(" AND utc_ms <= ?");
        values << *filter.to_utc_ms;
    }
    if (filter.system > 0) {
        sql += QStringLiteral(" AND system = ?");
        values << filter.system;
    }
    if (!filter.alarm_id.isEmpty()) {
        sql += QStringLiteral(" AND alarm_id = ?");
        values << filter.alarm_id;
    }
    // id orders rows of the same millisecond by insertion; LIMIT applies after the ordering, so
    // the earliest rows are kept.
    sql += QStringLiteral(" ORDER BY utc_ms, id");
    if (filter.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return fail(QStringLiteral("cannot read"), q.lastError().text());
    // Bound by position, in the order the conditions were added.
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec())
        return fail(QStringLiteral("cannot read"), q.lastError().text());
    alarm_journal_row row;
    while (q.next()) {
        row.utc_ms = q.value(0).toLongLong();
        row.local_time = q.value(1).toString();
        row.system = q.value(2).toInt();
        row.location = q.value(3).toString();
        row.alarm_id = q.value(4).toString();
        row.text = q.value(5).toString();
        row.state = q.value(6).toString();
        row.by = q.value(7).toString();
        // A callback that stops early is still a success.
        if (!each(row))
            return true;
    }
    // next is false both at the end and on an error; only lastError tells them apart.
    if (q.lastError().isValid())
        return fail(QStringLiteral("cannot read"), q.lastError().text());
    return true;
}

} // namespace kestra
