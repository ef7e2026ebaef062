// A disk that fills under the measurement logs and the event file: one notice with the
// system's reason, the lost lines counted, one notice when writing works again, and no record
// running into the rest of a torn one.
#include "log_fixture.h"
#include "logging/event_file.h"
#include "logging/log_reader.h"
#include "logging/write_failure_tracker.h"
#include "support/file_size_limit.h"
#include "support/recording_prompts.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// The child process can only leave its results in files.
bool save(const QString& path, const QStringList& lines)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(lines.join(QLatin1Char('\n')).toUtf8()) >= 0;
}

QStringList load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QString too_large = system_error_text(EFBIG);

} // namespace

TEST(write_failure_tracker, tells_the_first_failure_counts_the_lost_lines_and_ends_a_torn_line)
{
    write_failure_tracker t;
    const QString who = QStringLiteral("Sensor 2 log");
    const QString path = QStringLiteral("/logs/x.xlg");
    const QByteArray two = QByteArrayLiteral("l1\r\nl2\r\n");

    // The first line reached the file whole, the second only its first byte.
    EXPECT_EQ(t.after_append({5, ENOSPC}, two, who, path),
              QStringLiteral("Sensor 2 log: cannot write /logs/x.xlg: No space left on device"));
    EXPECT_EQ(t.lost_lines(), 1);

    // While it fails: no further notice; a write that gets no further than the line end of the
    // torn line loses its line, and the torn line still waits for its end.
    QByteArray next = t.with_fresh_line(QByteArrayLiteral("l3\r\n"));
    EXPECT_EQ(next, QByteArrayLiteral("\r\nl3\r\n"));
    EXPECT_EQ(t.after_append({1, ENOSPC}, next, who, path), QString());
    next = t.with_fresh_line(QByteArrayLiteral("l4\r\n"));
    EXPECT_EQ(next, QByteArrayLiteral("\r\nl4\r\n"));
    EXPECT_EQ(t.after_append({0, ENOSPC}, next, who, path), QString());
    t.count_lost(2);
    EXPECT_EQ(t.lost_lines(), 5);
    EXPECT_TRUE(t.failing());

    next = t.with_fresh_line(QByteArrayLiteral("l5\r\n"));
    EXPECT_EQ(t.after_append({static_cast<qint64>(next.size()), 0}, next, who, path),
              QStringLiteral("Sensor 2 log: writing /logs/x.xlg again, 5 lines lost"));
    EXPECT_FALSE(t.failing());
    EXPECT_EQ(t.with_fresh_line(QByteArrayLiteral("l6\r\n")), QByteArrayLiteral("l6\r\n"));
    // Lines dropped while nothing fails are no loss of this file's.
    t.count_lost(3);
    EXPECT_EQ(t.lost_lines(), 0);
}

TEST(write_failure_tracker, a_failure_at_a_line_end_leaves_no_torn_line)
{
    write_failure_tracker t;
    const QByteArray two = QByteArrayLiteral("l1\r\nl2\r\n");
    EXPECT_FALSE(t.after_append({4, ENOSPC}, two, QStringLiteral("w"), QStringLiteral("p")).isEmpty());
    EXPECT_EQ(t.lost_lines(), 1);
    EXPECT_EQ(t.with_fresh_line(QByteArrayLiteral("l3\r\n")), QByteArrayLiteral("l3\r\n"));
    EXPECT_EQ(t.after_append({4, 0}, QByteArrayLiteral("l3\r\n"), QStringLiteral("w"), QStringLiteral("p")),
              QStringLiteral("w: writing p again, 1 line lost"));
}

namespace {
struct full_log_disk : log_fixture {
    const QString a = QStringLiteral("A");
    QString notices_path() const { return dir.file(QStringLiteral("notices")); }
    // The torn line is this test's subject: the reader passes over it (checked in the test)
    // instead of reading the file whole.
    void TearDown() override {}
};
} // namespace

TEST_F(full_log_disk, a_log_line_that_cannot_be_written_is_told_once_and_the_loss_when_writing_works_again)
{
    configure(0, a);
    start_logging(0);
    channels[0].tsignal = 7;
    log.write_log_record(0, 1);
    const QString path = log.open_file(0)->fileName();
    const qint64 size = QFileInfo(path).size();

    ASSERT_TRUE(run_with_file_size_limit([&] {
        QStringList notices;
        log.set_notice_sink([&](const QString& text) { notices << text; });
        set_file_size_limit(size + 10);
        log.write_log_record(0, 1);
        log.write_log_comment(0, QStringLiteral("Evaluator connected"));
        log.write_log_record(0, 1);
        set_file_size_limit(-1);
        clk.advance_ms(1000);
        log.write_log_record(0, 1);
        return save(notices_path(), notices);
    }));
    EXPECT_EQ(load(notices_path()), (QStringList{QStringLiteral("Sensor 1 log: cannot write ") + path + QStringLiteral(": ") + too_large,
                                                 QStringLiteral("Sensor 1 log: writing ") + path + QStringLiteral(" again, 3 lines lost")}));
    EXPECT_EQ(body_of(file(a, "20190625")), QByteArray("<REC1> 14:03:27 7 0 0 0 0 </REC1>\r\n"
                                                       "<REC1> 14:\r\n"
                                                       "<REC1> 14:03:28 7 0 0 0 0 </REC1>\r\n"));
    // Read back, both whole records come out and the torn one counts as torn, without complaint.
    log_reader reader(path);
    ASSERT_TRUE(reader.ok()) << reader.error().message().toStdString();
    int records = 0;
    while (reader.next())
        ++records;
    EXPECT_EQ(records, 2);
    EXPECT_EQ(reader.skipped_count(), 0);
    EXPECT_EQ(reader.torn_count(), 1);
}

namespace {
struct full_event_disk : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    recording_prompts prompts;
    event_file events{clk, prompts};
    trace_capture traces;
};
} // namespace

// A full disk is no missing directory: no message box, and the event file is tried again.
TEST_F(full_event_disk, an_event_line_that_cannot_be_written_is_told_and_later_lines_are_tried_again)
{
    ini.write_setting(QStringLiteral("evtpath"), dir.path() + QStringLiteral("/"));
    events.init_eventfile(ini, 1);
    events.write_event(events.stamp(QStringLiteral("Kestra Logger software started !")));
    const qint64 size = QFileInfo(events.path()).size();
    const QString notices = dir.file(QStringLiteral("notices"));

    ASSERT_TRUE(run_with_file_size_limit([&] {
        QStringList told;
        events.set_notice_sink([&](const QString& text) { told << text; });
        set_file_size_limit(size + 5);
        events.write_event(events.stamp(QStringLiteral("SRE 1 Measure started ")));
        events.write_event(events.stamp(QStringLiteral("Evaluator 1 connected")));
        const bool failing = events.write_failing();
        set_file_size_limit(-1);
        events.write_event(events.stamp(QStringLiteral("Mainalarm confirmed by operator!")));
        return failing && !events.write_failing() && !events.eventfile_failed() && save(notices, told);
    }));
    EXPECT_EQ(load(notices), (QStringList{QStringLiteral("Event file: cannot write ") + events.path() + QStringLiteral(": ") + too_large,
                                          QStringLiteral("Event file: writing ") + events.path() + QStringLiteral(" again, 2 lines lost")}));
    EXPECT_EQ(dir.get(QStringLiteral("KS_all_events.txt")), QByteArray("##;06-25-2019;14:03:27;Kestra Logger software started !\r\n"
                                                                      "##;06\r\n"
                                                                      "##;06-25-2019;14:03:27;Mainalarm confirmed by operator!\r\n"));
    EXPECT_TRUE(prompts.messages.empty());
}

// A file torn by an earlier run (its disk was full, or the process was killed) gets its line
// ended before the first new one, whatever this run's own writes did.
TEST_F(full_log_disk, a_log_that_ends_in_a_torn_line_is_continued_on_a_fresh_line)
{
    configure(0, a);
    QDir(dir.path()).mkdir(a);
    dir.put(QStringLiteral("A/20190625Or_A.xlg"), "<REC1> 14:0");
    start_logging(0);
    channels[0].tsignal = 7;
    log.write_log_record(0, 1);
    EXPECT_EQ(dir.get(QStringLiteral("A/20190625Or_A.xlg")), QByteArray("<REC1> 14:0\r\n<REC1> 14:03:27 7 0 0 0 0 </REC1>\r\n"));
}

// A file that cannot even be opened is told the same way, its lines count as lost, and it is
// tried again with every line, so the log resumes as soon as it can.
TEST_F(full_log_disk, a_log_that_cannot_be_opened_is_told_and_tried_again_with_every_line)
{
    configure(0, a);
    const QString path = dir.file(QStringLiteral("A/20190625Or_A.xlg"));
    QDir(dir.path()).mkpath(QStringLiteral("A/20190625Or_A.xlg"));
    QStringList notices;
    log.set_notice_sink([&](const QString& text) { notices << text; });
    start_logging(0);
    log.write_log_record(0, 1);
    log.write_log_marker(0, QStringLiteral("Testsignal ON"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Sensor 1 log: cannot write ") + path + QStringLiteral(": ") + system_error_text(EISDIR)});

    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("A/20190625Or_A.xlg")));
    clk.advance_ms(1000);
    log.write_log_record(0, 1);
    EXPECT_EQ(notices.value(1), QStringLiteral("Sensor 1 log: writing ") + path + QStringLiteral(" again, 2 lines lost"));
    EXPECT_EQ(body_of(file(a, "20190625")), QByteArray("<!-- 14:03:28 Log Started -->\r\n"
                                                       "<REC1> 14:03:28 0 0 0 0 0 </REC1>\r\n"));
}
