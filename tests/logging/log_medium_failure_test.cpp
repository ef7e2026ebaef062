// A log whose medium fails under it: a disk full at the start or at the period change, a file
// system that stops answering. The writer opens the file again once writing works, writes the
// header before any other line, and tells the lines lost.
#include "log_fixture.h"
#include "logging/log_reader.h"
#include "platform/file_append.h"
#include "support/failing_disk.h"
#include "support/file_bytes.h"
#include "support/full_tmpfs.h"
#include <QDir>
#include <QFile>
#include <cerrno>

using namespace kestra;
using namespace kestra::test;

namespace {

// The records a reader takes from a file; -1 when it refuses the file.
int records_in(const QString& path)
{
    log_reader reader(path);
    if (!reader.ok())
        return -1;
    int records = 0;
    while (reader.next())
        ++records;
    return records;
}

struct medium_fixture : log_fixture {
    QStringList notices;
    void SetUp() override { log.set_notice_sink([this](const QString& text) { notices << text; }); }
    void on(const QString& folder)
    {
        ini.write_setting(sensor_key("logpath", 1), folder + QLatin1Char('/'));
        ini.write_setting(sensor_key("location", 1), QStringLiteral("A"));
        globals.sensor_count = 1;
    }
    QString path_of(const QString& folder, const char* stamp) const
    {
        return folder + QStringLiteral("/A/") + QString::fromLatin1(stamp) + QStringLiteral("Or_A.xlg");
    }
    void record(int tsignal)
    {
        channels[0].tsignal = tsignal;
        log.write_log_record(0, 1);
    }
};

enum class full_when { at_start, at_period_change };

struct full_disk_log : medium_fixture, ::testing::WithParamInterface<full_when> {};

} // namespace

TEST_P(full_disk_log, the_new_file_gets_its_header_first_once_there_is_room)
{
    full_tmpfs fs;
    if (!fs.mounted())
        GTEST_SKIP() << fs.reason().toStdString();
    on(fs.path());
    QDir(fs.path()).mkdir(QStringLiteral("A"));
    if (GetParam() == full_when::at_period_change) {
        at(23, 59, 58, 25);
        start_logging(0);
        record(1);
        ASSERT_TRUE(fs.fill());
        at(0, 0, 0, 26);
    } else {
        at(0, 0, 0, 26);
        ASSERT_TRUE(fs.fill());
        start_logging(0);
    }
    record(2);
    record(3);
    const QString path = path_of(fs.path(), "20190626");
    ASSERT_TRUE(notices.value(0).startsWith(QStringLiteral("Sensor 1 log: cannot write ")));
    EXPECT_TRUE(notices.value(0).endsWith(system_error_text(ENOSPC)));
    // Nothing of a header cut short stays to be taken for a file of another kind.
    EXPECT_EQ(bytes_of(path), QByteArray());

    ASSERT_TRUE(QFile::remove(fs.file(QStringLiteral(".filler"))));
    // Within the second the writer waits; then the file is opened anew.
    at(0, 0, 0, 26);
    clk.advance_ms(500);
    record(4);
    EXPECT_EQ(bytes_of(path), QByteArray());
    clk.advance_ms(500);
    record(5);
    const QByteArray written = bytes_of(path);
    EXPECT_TRUE(written.startsWith("<?xml")) << written.left(80).toStdString();
    EXPECT_TRUE(written.endsWith("<REC1> 00:00:01 5 0 0 0 0 </REC1>\r\n")) << written.right(80).toStdString();
    EXPECT_EQ(records_in(path), 1);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("Sensor 1 log: writing ") + path + QStringLiteral(" again, ")))
        << notices[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(disk_full, full_disk_log, ::testing::Values(full_when::at_start, full_when::at_period_change),
                         [](const ::testing::TestParamInfo<full_when>& info) {
                             return std::string(info.param == full_when::at_start ? "at_start" : "at_period_change");
                         });

// A file system that fails under the open file (EIO, as a stick pulled out) and comes back: the
// writer gives up the dead handle and writes into the file of the medium that came back.
TEST_F(medium_fixture, a_medium_that_fails_and_comes_back_is_written_again_within_a_second)
{
    failing_disk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    on(disk.path());
    at(22, 59, 10);
    start_logging(0);
    record(1);
    const QString path = path_of(disk.path(), "20190625");
    const QByteArray before = bytes_of(path);
    ASSERT_TRUE(before.endsWith("<REC1> 22:59:10 1 0 0 0 0 </REC1>\r\n"));
    ::sync();

    ASSERT_TRUE(disk.shut_down());
    at(22, 59, 15);
    record(2);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].endsWith(system_error_text(EIO))) << notices[0].toStdString();
    ASSERT_TRUE(disk.bring_back());
    at(22, 59, 16);
    record(3);
    const QByteArray after = bytes_of(path);
    EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
    EXPECT_TRUE(after.endsWith("<REC1> 22:59:16 3 0 0 0 0 </REC1>\r\n")) << after.right(80).toStdString();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1], QStringLiteral("Sensor 1 log: writing ") + path + QStringLiteral(" again, 1 line lost"));
}
