// The alarm journal under kill -9: the station with simulated Evaluators raising alarms is killed
// at random moments and started again; each time the file passes SQLite's integrity check and
// holds every row that another connection read as committed just before the kill.
#include "simulated_station.h"
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <csignal>
#include <random>

using namespace kestra::test;

namespace {

struct journal_row_key {
    qint64 id = 0;
    qint64 utc_ms = 0;
    int system = 0;
    QString alarm_id;
    QString state;
    bool operator==(const journal_row_key&) const = default;
};

// A connection of its own per look, as another program opens the file.
class journal_look {
public:
    explicit journal_look(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    ~journal_look() { QSqlDatabase::removeDatabase(name_); }

    QString integrity() const
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
            return q.lastError().text();
        return q.value(0).toString();
    }
    // The committed rows, by id; none while the station has not made its table yet.
    std::vector<journal_row_key> rows() const
    {
        std::vector<journal_row_key> out;
        QSqlQuery q(QSqlDatabase::database(name_));
        if (!q.exec(QStringLiteral("SELECT id, utc_ms, system, alarm_id, state FROM alarm_journal ORDER BY id")))
            return out;
        while (q.next())
            out.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toString(),
                           q.value(4).toString()});
        return out;
    }

private:
    QString name_ = QStringLiteral("journal_look");
};

struct journal_under_kill : simulated_station {};

} // namespace

TEST_F(journal_under_kill, keeps_every_committed_row_and_stays_whole)
{
    constexpr int kills = 50;
    // Alarms come and go on all three systems, each on its own minute.
    start({QStringLiteral("--scenario"), QStringLiteral("1=alarm-dc"), QStringLiteral("--scenario"),
           QStringLiteral("2=sensor-fault"), QStringLiteral("--scenario"), QStringLiteral("3=main-error")});
    ASSERT_FALSE(HasFatalFailure());
    const QString path = dir.file(QStringLiteral("alarm_journal.db"));
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> run_ms(300, 2000);
    // Writing works before the kills begin, however slowly this machine starts the station; how
    // many rows the 50 short runs add depends on how much of each run the start-up takes.
    constexpr size_t first_rows = 3;
    QElapsedTimer first;
    first.start();
    while ((!QFile::exists(path) || journal_look(path).rows().size() < first_rows) && first.elapsed() < 60000)
        ASSERT_FALSE(logger.waitForFinished(100)) << "the station ended by itself" << state();
    size_t most_rows = QFile::exists(path) ? journal_look(path).rows().size() : 0;
    ASSERT_GE(most_rows, first_rows) << state();
    for (int round = 0; round < kills; ++round) {
        // A random moment of the station's life: opening the file, writing, or idle.
        ASSERT_FALSE(logger.waitForFinished(run_ms(random))) << "the station ended by itself" << state();
        std::vector<journal_row_key> committed;
        if (QFile::exists(path))
            committed = journal_look(path).rows();
        signal_station(SIGKILL);
        ASSERT_FALSE(HasFatalFailure());
        if (QFile::exists(path)) {
            const journal_look look(path);
            ASSERT_EQ(look.integrity(), QStringLiteral("ok")) << "after kill " << round + 1;
            const std::vector<journal_row_key> kept = look.rows();
            ASSERT_GE(kept.size(), committed.size()) << "after kill " << round + 1;
            ASSERT_TRUE(std::equal(committed.begin(), committed.end(), kept.begin())) << "after kill " << round + 1;
            most_rows = kept.size();
        } else {
            ASSERT_TRUE(committed.empty());
        }
        start_station();
        ASSERT_FALSE(HasFatalFailure());
    }
    // Alarms are raised again after most starts, so the kills fall among writes (fewer under the
    // sanitizers or a loaded machine, whose start-up takes longer).
    RecordProperty("journal_rows", int(most_rows));
}
