#pragma once
#include "alarms/alarm_journal_row.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestra {

// The alarm journal's SQLite file through one Qt Sql connection. A connection belongs to the
// thread that opened it: the station uses a store only on the journal's own thread, the tools on
// their only one. The file is never replaced: a file that is no journal stays as it is and the
// open fails.
class alarm_journal_store {
public:
    enum class access { write, read_only };

    alarm_journal_store();
    ~alarm_journal_store();
    alarm_journal_store(const alarm_journal_store&) = delete;
    alarm_journal_store& operator=(const alarm_journal_store&) = delete;

    // Opens path, for writing creating the file and its table in WAL mode. False, with error(),
    // when the file cannot be opened or is not a journal.
    bool open(const QString& path, access how);
    bool is_open() const { return open_; }
    void close();

    // Writes the rows in one transaction: all of them, or (false, error()) none.
    bool append(const QList<alarm_journal_row>& rows);

    // Hands each row that passes the filter to each, oldest first, until each returns false.
    // False, with error(), when the query failed.
    bool query(const alarm_journal_filter& filter, const std::function<bool(const alarm_journal_row&)>& each);

    // The alarms the journal holds rows of, by id; false, with error(), when it cannot be read.
    bool alarm_ids(QStringList& out);

    // The journal mode SQLite reports ("wal"), empty when it cannot be read.
    QString journal_mode();

    const QString& error() const { return error_; }

private:
    bool open_connection(access how);
    bool fail(const QString& what, const QString& reason);
    bool run(const QString& statement);

    QString connection_;
    QString path_;
    QString error_;
    bool open_ = false;
};

} // namespace kestra
