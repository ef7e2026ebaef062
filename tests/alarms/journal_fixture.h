#pragma once
#include "alarms/alarm_journal.h"
#include "alarms/alarm_transition.h"
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>

namespace kestra::test {

// 2026-12-13T00:00:00Z
constexpr qint64 journal_day_ms = 1797120000000;
constexpr qint64 hour_ms = 3600 * 1000;

inline alarm_transition transition_at(qint64 utc_ms, int system, const char* alarm_id,
                                      alarm_state state = alarm_state::active_unacknowledged, const char* by = "")
{
    alarm_transition t;
    t.utc_ms = utc_ms;
    t.utc_offset_s = 3600;
    t.system = system;
    t.location = QStringLiteral("Engine %1").arg(system);
    t.alarm_id = QString::fromLatin1(alarm_id);
    t.text = QString::fromLatin1(alarm_id).replace(QLatin1Char('_'), QLatin1Char(' '));
    t.state = state;
    // Nobody acknowledged: as the alarm list says it, a null text.
    t.by = *by ? QString::fromLatin1(by) : QString();
    return t;
}

// What a query hands back, waited for on the loop the answer comes through.
inline QList<alarm_journal_row> query_rows(alarm_journal& journal, const alarm_journal_filter& filter,
                                           QString* error = nullptr)
{
    QObject context;
    bool done = false;
    QList<alarm_journal_row> out;
    journal.query(filter, &context, [&](const QList<alarm_journal_row>& rows, const QString& e) {
        out = rows;
        if (error)
            *error = e;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return out;
}

// A second connection to the file, as another program would read it.
class journal_reader {
public:
    explicit journal_reader(const QString& path, const QString& name = QStringLiteral("journal_reader"))
        : name_(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~journal_reader() { QSqlDatabase::removeDatabase(name_); }
    // The first column of the first row of statement, invalid when it fails.
    QVariant value(const QString& statement) const
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        if (!q.exec(statement) || !q.next())
            return QVariant();
        return q.value(0);
    }

private:
    QString name_;
};

} // namespace kestra::test
