// Files the station replaces whole (settings, the MQTT queue's index, the alarm journal's CSV
// export) on a file system that is full to the last byte: the save fails and says so, and the
// file that was there stays as it was, byte for byte.
#include "alarms/alarm_journal.h"
#include "alarms/alarm_transition.h"
#include "config/ini_store.h"
#include "mqtt/disk_queue.h"
#include "support/file_bytes.h"
#include "support/full_tmpfs.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// One kind of file: prepare writes its first version on the small file system and names the
// file; change tries to replace it once the file system is full and returns what was said.
struct saver {
    virtual ~saver() = default;
    virtual QString prepare(const full_tmpfs& fs) = 0;
    virtual QString change() = 0;
};

struct settings_saver : saver {
    std::unique_ptr<ini_store> ini;
    ini_store::key_values values(const char* suffix)
    {
        ini_store::key_values out;
        for (int n = 1; n <= 40; ++n)
            out.emplace_back(QStringLiteral("key %1").arg(n), QStringLiteral("value %1 ").arg(n) + QLatin1String(suffix));
        return out;
    }
    QString prepare(const full_tmpfs& fs) override
    {
        ini = std::make_unique<ini_store>(fs.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
        EXPECT_TRUE(ini->write_settings(values("old")));
        return ini->file_path();
    }
    QString change() override
    {
        // The group as the Setup dialog saves it, and one key as a window saves it at once.
        EXPECT_FALSE(ini->write_settings(values("new")));
        EXPECT_FALSE(ini->write_setting(QStringLiteral("key 1"), QStringLiteral("x")));
        return ini->write_failure();
    }
};

struct queue_index_saver : saver {
    std::unique_ptr<disk_queue> queue;
    QString prepare(const full_tmpfs& fs) override
    {
        queue = std::make_unique<disk_queue>(fs.file(QStringLiteral("queue")), 64 * 1024);
        EXPECT_TRUE(queue->open());
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(queue->append({"kestra/test", QByteArray::number(i), 1, false}));
        queue->acknowledge(queue->next()->second);
        queue->save_index();
        return fs.file(QStringLiteral("queue/acked"));
    }
    QString change() override
    {
        trace_capture traces;
        queue->acknowledge(queue->next()->second);
        queue->sync_tick();
        queue->wait_for_flushes();
        queue->save_index();
        return traces.lines.filter(QStringLiteral("cannot save")).join(QLatin1Char('\n'));
    }
};

struct journal_export_saver : saver {
    temp_workdir dir;
    std::unique_ptr<alarm_journal> journal;
    QString target;
    QString export_once()
    {
        QObject context;
        bool done = false;
        QString said;
        journal->export_csv({}, target, {}, &context, [&](qint64, const QString& error) {
            said = error;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return said;
    }
    void add_rows(int count, int system)
    {
        for (int i = 0; i < count; ++i) {
            alarm_transition t;
            t.utc_ms = 1797120000000 + i * 1000;
            t.system = system;
            t.location = QStringLiteral("Engine %1").arg(system);
            t.alarm_id = QStringLiteral("main_alarm_dc");
            t.text = QStringLiteral("Main Alarm DC");
            t.state = alarm_state::active_unacknowledged;
            journal->append(t);
        }
    }
    QString prepare(const full_tmpfs& fs) override
    {
        // The journal itself lies on another disk; only the export goes to the full one.
        journal = std::make_unique<alarm_journal>(dir.file(QStringLiteral("alarm_journal.db")));
        add_rows(20, 1);
        target = fs.file(QStringLiteral("alarms.csv"));
        EXPECT_EQ(export_once(), QString());
        return target;
    }
    QString change() override
    {
        add_rows(2000, 2);
        return export_once();
    }
};

struct full_disk_case {
    const char* name;
    std::function<std::unique_ptr<saver>()> make;
};

struct full_disk_saves : ::testing::TestWithParam<full_disk_case> {};

} // namespace

TEST_P(full_disk_saves, fail_say_why_and_leave_the_old_file_whole)
{
    full_tmpfs fs;
    if (!fs.mounted())
        GTEST_SKIP() << fs.reason().toStdString();
    auto s = GetParam().make();
    const QString path = s->prepare(fs);
    const QByteArray before = bytes_of(path);
    ASSERT_FALSE(before.isEmpty());
    const QStringList files_before = QDir(fs.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_TRUE(fs.fill());

    const QString said = s->change();
    EXPECT_TRUE(said.contains(QStringLiteral("No space left on device"))) << said.toStdString();
    EXPECT_EQ(bytes_of(path), before);
    // No temporary file is left behind to take what little space there is.
    QStringList files_after = QDir(fs.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    files_after.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(files_after, files_before);
}

INSTANTIATE_TEST_SUITE_P(
    replaced_files, full_disk_saves,
    ::testing::Values(full_disk_case{"settings", [] { return std::unique_ptr<saver>(new settings_saver); }},
                      full_disk_case{"queue_index", [] { return std::unique_ptr<saver>(new queue_index_saver); }},
                      full_disk_case{"journal_export", [] { return std::unique_ptr<saver>(new journal_export_saver); }}),
    [](const ::testing::TestParamInfo<full_disk_case>& info) { return std::string(info.param.name); });
