// Measurement logs of several systems through the whole station: frames arrive on fake serial
// ports while the clock moves, and each system's lines must land in the file of the period they
// were written in, whatever the other systems did before.
#include "link/commands.h"
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/log_body.h"
#include "support/recording_prompts.h"
#include "support/six_cylinder_parameters.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

QByteArray parameter_frame() { return six_cylinder_parameter_frame(); }

QByteArray measurement_frame() { return frame(":01" + hex4(33268) + hex4(7200)); }

// The lines of a log body shortened to what tells them apart here: a record by its kind and
// time, a comment as it stands.
QStringList lines_of(const QByteArray& file)
{
    QStringList out;
    for (const QByteArray& line : body_of(file).split('\n')) {
        const QString text = QString::fromLatin1(line.trimmed());
        if (text.startsWith(QStringLiteral("<REC")))
            out << text.left(text.indexOf(QLatin1Char(' '), 7));
        else if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Three systems logging into <workdir>/A, B and C; the clock is set before each frame.
struct log_period_fixture : ::testing::Test {
    temp_workdir dir;
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(13, 0, 0))};
    recording_prompts prompts;
    std::array<fake_serial_port*, channel_count> ports{};
    std::unique_ptr<station> st;

    void make(int log_mode)
    {
        const QByteArray ini = "[Kestra-Logger]\nmax_sensors= 3\ncomport 1= 3\ncomport 2= 4\ncomport 3= 5\n"
                               "location 1= A\nlocation 2= B\nlocation 3= C\nlog_mode= "
            + QByteArray::number(log_mode) + "\n";
        dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(ini.constData()));
        st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
            auto p = std::make_unique<fake_serial_port>();
            ports[static_cast<size_t>(slot)] = p.get();
            return p;
        });
        st->start_up();
    }
    void at(int day, int hour, int minute, int second)
    {
        clk.set(QDateTime(QDate(2019, 6, day), QTime(hour, minute, second)));
    }
    void receive(int slot, const QByteArray& bytes) { ports[static_cast<size_t>(slot)]->receive(bytes); }
    QStringList log(const char* location, const char* stamp) const
    {
        const QString loc = QString::fromLatin1(location);
        const QString name = loc + QLatin1Char('/') + QString::fromLatin1(stamp) + QStringLiteral("Or_") + loc
            + QStringLiteral(".xlg");
        return dir.exists(name) ? lines_of(dir.get(name)) : QStringList{QStringLiteral("(no file)")};
    }
};

} // namespace

TEST_F(log_period_fixture, an_hourly_log_opened_just_before_the_hour_moves_on_when_another_opened_after_it)
{
    make(1);
    st->control().start_channel(0);
    st->control().start_channel(1);
    at(25, 13, 59, 58);
    receive(0, parameter_frame());
    at(25, 14, 0, 2);
    receive(1, parameter_frame());
    at(25, 14, 0, 3);
    receive(0, measurement_frame());
    at(25, 14, 30, 0);
    receive(0, measurement_frame());
    receive(1, measurement_frame());

    EXPECT_EQ(log("A", "2019062513"), QStringList{"<!-- 14:00:03 Measure Stopped -->"});
    EXPECT_EQ(log("A", "2019062514"),
              (QStringList{"<!-- 14:00:03 Log Started -->", "<REC1> 14:00:03", "<REC1> 14:30:00"}));
    // The system that opened in the new hour keeps its one file.
    EXPECT_EQ(log("B", "2019062514"), QStringList{"<REC1> 14:30:00"});
    EXPECT_EQ(log("B", "2019062513"), QStringList{"(no file)"});
}

TEST_F(log_period_fixture, a_system_silent_over_midnight_writes_its_next_line_into_the_new_day)
{
    make(0);
    st->control().start_channel(0);
    at(25, 23, 0, 0);
    receive(0, parameter_frame());
    at(25, 23, 59, 50);
    receive(0, measurement_frame());
    // Nothing from system 1 over midnight; system 2 is started in the morning.
    at(26, 8, 0, 0);
    st->control().start_channel(1);
    at(26, 8, 0, 1);
    receive(1, parameter_frame());
    at(26, 9, 0, 0);
    receive(0, measurement_frame());

    EXPECT_EQ(log("A", "20190625"), (QStringList{"<REC1> 23:59:50", "<!-- 09:00:00 Measure Stopped -->"}));
    EXPECT_EQ(log("A", "20190626"), (QStringList{"<!-- 09:00:00 Log Started -->", "<REC1> 09:00:00"}));
    EXPECT_EQ(log("B", "20190626"), QStringList{});
    // The system that never started still gets the new day's file, with its header only.
    EXPECT_EQ(log("C", "20190626"), QStringList{});
}

TEST_F(log_period_fixture, a_header_written_before_any_parameter_frame_shows_no_evaluator_values)
{
    make(0);
    st->control().start_channel(0);
    st->control().start_channel(1);
    at(25, 23, 0, 0);
    receive(0, parameter_frame());
    at(26, 0, 0, 1);
    receive(0, measurement_frame());

    // Lines from the test signal to the serial number: what a short parameter frame leaves out
    // and what was never received must read alike.
    const auto evaluator_lines = [this](const char* location) {
        const QString loc = QString::fromLatin1(location);
        const QList<QByteArray> lines = dir.get(loc + QStringLiteral("/20190626Or_") + loc + QStringLiteral(".xlg")).split('\n');
        QStringList out;
        bool inside = false;
        for (const QByteArray& line : lines) {
            inside = inside || line.contains("<TSTTIME>");
            if (inside)
                out << QString::fromLatin1(line.trimmed());
            if (line.contains("<EVASNR>"))
                break;
        }
        return out;
    };
    const QStringList expected{"<TSTTIME> NA </TSTTIME>", "<TSTLEN> NA </TSTLEN>", "<FWVERS>  </FWVERS>",
                               "<EVASNR> inactive </EVASNR>"};
    EXPECT_EQ(evaluator_lines("A"), expected);
    // System 2 was started but its Evaluator has not sent its parameters yet; system 3 never ran.
    EXPECT_EQ(evaluator_lines("B"), expected);
    EXPECT_EQ(evaluator_lines("C"), expected);
}
