// Where the alarm sound comes from and what the operator hears when it cannot be played.
#include "support/scoped_current_dir.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include "ui/alarm/alarm_sound.h"
#include <QFile>
#include <QSoundEffect>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {
// Each test runs in its own working directory with traces captured; the alarm_sound is the last
// member, so it is built after the directory change and destroyed before it is undone.
struct sound_fixture : ::testing::Test {
    temp_workdir dir;
    scoped_current_dir cwd{dir.path()};
    trace_capture trace;
    alarm_sound sound;
};
} // namespace

TEST_F(sound_fixture, the_working_directory_file_wins_over_the_stations_own_sound)
{
    // With no ralarm_1.wav in the working directory the source is the built-in path.
    EXPECT_EQ(sound.source_path(), alarm_sound::builtin_path());
    QFile builtin(alarm_sound::builtin_path());
    ASSERT_TRUE(builtin.open(QIODevice::ReadOnly)) << "the sound is built in";
    const QByteArray head = builtin.read(12);
    // The 12 bytes are a wav header's RIFF and WAVE markers.
    EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("WAVE"));

    dir.put(QStringLiteral("ralarm_1.wav"), QByteArray("RIFF"));
    // Any file of that name wins, even a four-byte one, and source_path sees it at once.
    EXPECT_EQ(sound.source_path(), dir.file(QStringLiteral("ralarm_1.wav")));
}

TEST_F(sound_fixture, without_a_hearable_sound_it_beeps_every_time_and_traces_once_per_alarm)
{
    struct row {
        const char* what;
        bool audio_output;
        QByteArray file; // empty: no ralarm_1.wav in the working directory
        const char* reason;
    };
    const row rows[] = {
        {"no audio output, own sound", false, {}, "no audio output"},
        {"no audio output, operator's file", false, "RIFF", "no audio output"},
        {"a text file named ralarm_1.wav", true, "this is not a sound\r\n", "the sound reported an error"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row has its own directory and sound, so no sound knows a failure from an earlier
        // row.
        temp_workdir here;
        scoped_current_dir in(here.path());
        if (!r.file.isEmpty())
            here.put(QStringLiteral("ralarm_1.wav"), r.file);
        alarm_sound s;
        s.set_output_check([&r] { return r.audio_output; });
        // Cleared so the trace counts below belong to this row alone.
        trace.lines.clear();

        s.play();
        // A broken file is found out while it loads, off the caller's turn.
        QTRY_COMPARE_WITH_TIMEOUT(s.beeps(), 1, 5000);
        s.play();
        EXPECT_EQ(s.beeps(), 2) << "known to fail: the beep at once";
        // Two beeps but one trace line: the reason is told once per alarm.
        ASSERT_EQ(trace.lines.size(), 1);
        EXPECT_TRUE(trace.lines[0].contains(s.source_path())) << trace.lines[0].toStdString();
        EXPECT_TRUE(trace.lines[0].contains(QString::fromLatin1(r.reason))) << trace.lines[0].toStdString();

        // rearm starts a new alarm, so the third beep brings a second trace line.
        s.rearm();
        s.play();
        QTRY_COMPARE_WITH_TIMEOUT(s.beeps(), 3, 5000);
        EXPECT_EQ(trace.lines.size(), 2) << "a new alarm says it again";
    }
}

TEST_F(sound_fixture, a_broken_file_found_out_after_the_confirm_stays_silent_until_the_next_red_phase)
{
    dir.put(QStringLiteral("ralarm_1.wav"), QByteArray("this is not a sound\r\n"));
    sound.set_output_check([] { return true; });
    sound.play();
    // Stopped before the load fails, so the error gives no beep.
    sound.stop();
    auto* effect = sound.findChild<QSoundEffect*>();
    ASSERT_NE(effect, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(effect->status(), QSoundEffect::Error, 5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(sound.beeps(), 0);
    sound.play();
    // The failure is known now, so the next play beeps at once.
    EXPECT_EQ(sound.beeps(), 1) << "known to fail: the beep at once";
}

TEST_F(sound_fixture, what_keeps_the_alarm_from_being_heard_is_told_until_it_is_heard_again)
{
    QStringList told;
    // Records each change of problem; a repeated check_output with the same cause adds nothing.
    QObject::connect(&sound, &alarm_sound::problem_changed, [&told](const QString& p) { told << p; });
    bool output = false;
    sound.set_output_check([&output] { return output; });

    sound.check_output();
    EXPECT_FALSE(sound.audible());
    EXPECT_EQ(sound_warning_text(sound.problem()), QStringLiteral("Alarm sound cannot be heard (no audio output)"));
    sound.check_output();
    EXPECT_EQ(told, QStringList{QStringLiteral("no audio output")}) << "said once";

    output = true;
    sound.check_output();
    EXPECT_TRUE(sound.audible());
    EXPECT_EQ(sound_warning_text(sound.problem()), QString());

    // A device that is there but a sound that fails stays a problem when devices change.
    dir.put(QStringLiteral("ralarm_1.wav"), QByteArray("this is not a sound\r\n"));
    // test_sound plays as an alarm would, so the broken file beeps once, and check_output keeps
    // the problem although an output is present.
    sound.test_sound();
    QTRY_COMPARE_WITH_TIMEOUT(sound.problem(), QStringLiteral("the sound reported an error"), 5000);
    sound.check_output();
    EXPECT_FALSE(sound.audible());
    EXPECT_EQ(sound.beeps(), 1) << "the test sound is heard as an alarm would be";
}
