// The simulator's record of what its lines carried: only changes of the status words, silence
// once however long it lasts, and speaking again with the first whole frame after it.
#include "sim_frames.h"
#include "status_change_log.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

TEST(status_change_log, one_line_per_change_of_words_or_of_the_line)
{
    temp_workdir dir;
    sim::status_change_log log;
    QString why;
    ASSERT_TRUE(log.open(dir.file(QStringLiteral("changes.txt")), &why)) << why.toStdString();
    sim::status_change_tracker line(&log, 4);
    const QByteArray ready = sim::status_frame("V2.31", 0x0020, 0, 1, 0, 0, true);
    const QByteArray alarm = sim::status_frame("V2.31", 0x00A2, 0x0063, 1, 0, 0, false);
    const QByteArray measurement = sim::measurement_frame(sim::measurement{});

    line.frame_sent(ready);
    line.frame_sent(measurement);
    line.frame_sent(ready); // the same words again
    line.frame_sent(alarm);
    line.fell_silent();
    line.fell_silent();
    line.frame_sent(measurement);
    line.frame_sent(alarm);

    QStringList lines;
    for (const QByteArray& l : dir.get(QStringLiteral("changes.txt")).split('\n'))
        if (!l.isEmpty())
            lines << QString::fromLatin1(l.mid(24)); // after "yyyy-MM-ddTHH:mm:ss.zzz "
    EXPECT_EQ(lines, (QStringList{"COM4 words 0020 0000", "COM4 words 00A2 0063", "COM4 silent", "COM4 speaking"}));
}
