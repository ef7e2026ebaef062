/*
 * Tests the header measurement_log writes at the top of a new .xlg log and the helpers behind it.
 * header_fixture sets channel index 1 to log as Engine2 with a V engine's parameters and the polar
 * scales, and start_logging then creates the file. Tests compare either the whole file with a
 * template, or only the lines between two tags. The template is converted to CRLF lines and its
 * polar records are expanded. The cases cover daily and hourly naming, the optional parameter
 * groups and their order, the markers that drop a line, the firing order's cylinder names and
 * count, and the chart's time axis taken from the clock and the chosen span.
 */
#include "logging/log_header.h"
#include "log_fixture.h"
#include "support/temp_workdir.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::crlf_lines;
using kestra::test::log_fixture;

namespace {

// A V engine on a standard Evaluator whose parameter frame carried none of the optional groups.
void fill_v_engine(sensor_channel& ch)
{
    ch.ENGINETYPE = 4;
    ch.CYLCONF = 2;
    ch.NUMZYL = 4;
    // Only the first NUMZYL entries are written: 101, 201, 103, 203 become A1 B1 A3 B3 and the
    // trailing 7s are left out; the angles are cut the same way to 0 90 360 450.
    ch.FIRINGORDER = {101, 201, 103, 203, 7, 7};
    ch.FIRINGANGLE = {0, 90, 360, 450, 9, 9};
    // Without the optional groups the header's FWVERS line shows status_fw, V2.10, and the FWVERS
    // field itself, "unused", does not appear.
    ch.status_fw = QStringLiteral("V2.10");
    ch.FWVERS = QStringLiteral("unused");
    // 9999 and 99999 are the not-supplied markers: the daily header has no THEFF_ALM, THEFF_CNT or
    // ALMINHIBIT_TIME line.
    ch.THEFF_ALM = 9999;
    ch.THEFF_CNT = 9999;
    ch.ALMINHIBIT_TIME = 99999;
    ch.EVASNR = QStringLiteral("inactive");
    ch.ALARMLEVEL = 3;
    ch.PREALARMLEVEL = 80;
    ch.OVERSPEED = 1500;
    ch.RATEDSPEED = 1000;
    // The speed unit and scale become the Speed entry's UNIT and SCALE; 0.05 is written as " .05",
    // with a space and no leading zero.
    ch.speed_unit = QStringLiteral("RPM /20");
    ch.speed_scale = 0.05;
}

// Written with LF line ends; expected_daily_header turns them into CRLF. XAXISMIN is the clock's
// chart_days minus the span: 14:03:27 is 50607 s, less 120 s (the span 1.38888888888889E-03 days)
// gives 50487 s, and 50487 / 86400 = 0.5843402778 added to day 43641.
const char daily_header[] = R"(<?xml version="1.0"?>
<!DOCTYPE LOG >
<HEADER>
    <INFO>
        <VERSION> MKestra Version 2.09   25.06.2019 </VERSION> 
        <LOGNAME> 20190625Or_Engine2.xlg </LOGNAME> 
        <LOGDATE> 20190625 </LOGDATE>
    </INFO>
    <PARAMETER>
        <AXISGRIDCOLOR>8421504</AXISGRIDCOLOR>
        <LEGENDFONTCOLOR>16777215</LEGENDFONTCOLOR>
        <XAXISLABELFONTCOLOR>16777215</XAXISLABELFONTCOLOR>
        <YAXISLABELFONTCOLOR>16777215</YAXISLABELFONTCOLOR>
        <TITLEFONTCOLOR>16777215</TITLEFONTCOLOR>
        <XAXISTICKCOLOR>16777215</XAXISTICKCOLOR>
        <XAXISDATETIMEFORMAT>d/m hh:nn:ss</XAXISDATETIMEFORMAT>
        <BACKGROUNDCOLOR>0</BACKGROUNDCOLOR>
        <GRIDBACKGROUNDCOLOR>0</GRIDBACKGROUNDCOLOR>
        <GRIDLINESTYLE>2</GRIDLINESTYLE>
        <XAXISMIN> 43641.5843402778</XAXISMIN>
        <XAXISSPAN> 1.38888888888889E-03</XAXISSPAN>
        <XAXISTICKS>5</XAXISTICKS>
        <YAXISMIN> 0</YAXISMIN>
        <YAXISSPAN> 150</YAXISSPAN>
        <YAXISTICKS>7</YAXISTICKS>
        <ENGINETYPE> 4 </ENGINETYPE>
        <CYLCONF> 2 </CYLCONF>
        <NUMZYL> 4 </NUMZYL>
        <TSTTIME> NA </TSTTIME>
        <TSTLEN> NA </TSTLEN>
        <FWVERS> V2.10 </FWVERS>
        <EVASNR> inactive </EVASNR>
        <ALARMLEVEL> 3 </ALARMLEVEL>
        <PREALARMLEVEL> 80 </PREALARMLEVEL>
        <OVERSPEED> 1500 </OVERSPEED>
        <RATEDSPEED> 1000 </RATEDSPEED>
        <FIRINGORDER> A1 B1 A3 B3 </FIRINGORDER>
        <FIRINGANGLE> 0 90 360 450 </FIRINGANGLE>
    </PARAMETER>
    <ENTRYTYPES>
        <T1>
            <NAME>Time</NAME>
            <UNIT>HH:MM:SS</UNIT>
        </T1>
        <T2>
            <NAME>Tsignal</NAME>
            <UNIT>  % alarm</UNIT>
            <SCALE>1</SCALE>
            <COLOR>255</COLOR>
        </T2>
        <T3>
            <NAME>Speed</NAME>
            <UNIT>RPM /20</UNIT>
            <SCALE> .05</SCALE>
            <COLOR>16711680</COLOR>
        </T3>
        <T4>
            <NAME>Angular Signal</NAME>
            <UNIT></UNIT>
            <SCALE> .5</SCALE>
            <COLOR>255</COLOR>
        </T4>
        <T5>
            <NAME>Angular Acceleration</NAME>
            <UNIT></UNIT>
            <SCALE> 2</SCALE>
            <COLOR>16711680</COLOR>
        </T5>
        <T6>
            <NAME>Tvoltage</NAME>
            <UNIT>  mV x50</UNIT>
            <SCALE>.5</SCALE>
            <COLOR>65280</COLOR>
        </T6>
        <T7>
            <NAME>Teff DC</NAME>
            <UNIT>  %alarm</UNIT>
            <SCALE>1</SCALE>
            <COLOR>16711935</COLOR>
        </T7>
        <T8>
            <NAME>Teff AC</NAME>
            <UNIT>  %alarm</UNIT>
            <SCALE>1</SCALE>
            <COLOR>16777215</COLOR>
        </T8>
    </ENTRYTYPES>
    <STRUCTURE>
        <REC1><LINEAR> T1 T2 T3 T6 T7 T8 </LINEAR></REC1>
        <REC2><POLAR> T1 {T4}</POLAR></REC2>
        <REC3><POLAR> T1 {T5}</POLAR></REC3>
    </STRUCTURE>
</HEADER>
<LOG>
)";

QByteArray expected_daily_header()
{
    QByteArray bytes = crlf_lines(daily_header);
    // Each polar record names its entry 256 times; "T4 " repeated ends with a space, so the line
    // closes with "T4 </POLAR>".
    bytes.replace("{T4}", QByteArray("T4 ").repeated(256));
    bytes.replace("{T5}", QByteArray("T5 ").repeated(256));
    return bytes;
}

struct header_fixture : log_fixture {
    void SetUp() override
    {
        // The polar scales show up as the SCALE of T4 and T5, " .5" and " 2".
        settings.scale_polar_t = 0.5;
        settings.scale_polar_a = 2;
        // Index 1 is sensor system 2, so its settings are written under key number 2 and the files
        // go to <dir>/Engine2/.
        configure(1, QStringLiteral("Engine2"));
        fill_v_engine(channels[1]);
    }
    // The lines of a freshly written header from the first line starting with `from` up to the
    // line starting with `to`, both included.
    QStringList header_lines_between(const char* from, const char* to)
    {
        // Each call creates the file anew, so a test sets the channel and settings before calling.
        start_logging(1);
        // The daily log of 25 June 2019 is 20190625Or_Engine2.xlg; its Latin-1 text is split on
        // CRLF.
        const QStringList lines = QString::fromLatin1(file(QStringLiteral("Engine2"), "20190625")).split(QStringLiteral("\r\n"));
        qsizetype a = -1;
        qsizetype b = -1;
        // a takes the first line whose trimmed text starts with from; b takes the first line from
        // a on that starts with to, which may be line a itself when both tags are the same.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (a < 0 && lines[i].trimmed().startsWith(QString::fromLatin1(from)))
                a = i;
            if (a >= 0 && lines[i].trimmed().startsWith(QString::fromLatin1(to))) {
                b = i;
                break;
            }
        }
        // A tag not found gives the single line "(missing)", so the failing comparison shows the
        // cause.
        return a < 0 || b < 0 ? QStringList{QStringLiteral("(missing)")} : lines.mid(a, b - a + 1);
    }
};

} // namespace

TEST_F(header_fixture, a_new_daily_file_is_the_header_and_nothing_else)
{
    start_logging(1);
    EXPECT_EQ(file(QStringLiteral("Engine2"), "20190625"), expected_daily_header());
    EXPECT_EQ(log.log_name(1), QStringLiteral("20190625Or_Engine2.xlg"));
    // The Engine2 folder does not exist before the first log, so the trace for an existing path
    // must not appear.
    EXPECT_FALSE(traces.lines.contains(QStringLiteral("createlog : Path exists")));
}

TEST_F(header_fixture, hourly_mode_names_the_hour_in_the_file_name_and_the_info_block)
{
    // With log_mode 1 the hour, 14, joins the file name and a LOGHOUR line follows LOGDATE; the
    // rest is the daily header.
    settings.log_mode = 1;
    start_logging(1);
    const QByteArray bytes = dir.get(QStringLiteral("Engine2/2019062514Or_Engine2.xlg"));
    QByteArray expected = expected_daily_header();
    expected.replace("20190625Or_Engine2.xlg", "2019062514Or_Engine2.xlg");
    expected.replace("        <LOGDATE> 20190625 </LOGDATE>\r\n",
                     "        <LOGDATE> 20190625 </LOGDATE>\r\n        <LOGHOUR> 14 </LOGHOUR>\r\n");
    EXPECT_EQ(bytes, expected);
}

TEST_F(header_fixture, every_optional_parameter_group_appears_in_its_place)
{
    sensor_channel& ch = channels[1];
    // Each group is switched on by its own flag; with all set they stand between TSTTIME and
    // EVASNR in this order. THEFF_CNT 0 is still written, because only the marker value drops a
    // line.
    ch.has_test_params = true;
    ch.TSTTIME = 30;
    ch.TSTLEN = 5;
    ch.has_ialarm_params = true;
    ch.FWVERS = QStringLiteral("FW 3.01.07");
    ch.IALARMLEVEL1 = 11;
    ch.IALARMLEVEL2 = 12;
    ch.IALMRPM = 450;
    ch.has_ialarm_timing = true;
    ch.IMPOFFSET = -3;
    ch.IALARMDELAY = 20;
    ch.IALARMLEN = 21;
    ch.IALARMLEVEL = 22;
    ch.has_dc_percent = true;
    ch.DCALARMPERCENT = 70;
    ch.THEFF_ALM = 9998;
    ch.THEFF_CNT = 0;
    ch.ALMINHIBIT_TIME = 99998;
    ch.EVASNR = QStringLiteral("12345678");
    EXPECT_EQ(header_lines_between("<TSTTIME>", "<EVASNR>"),
              (QStringList{
                  QStringLiteral("        <TSTTIME> 30 </TSTTIME>"),
                  QStringLiteral("        <TSTLEN> 5 </TSTLEN>"),
                  QStringLiteral("        <FWVERS> FW 3.01.07 </FWVERS>"),
                  QStringLiteral("        <IALARMLEVEL1> 11 </IALARMLEVEL1>"),
                  QStringLiteral("        <IALARMLEVEL2> 12 </IALARMLEVEL2>"),
                  QStringLiteral("        <IALMRPM> 450 </IALMRPM>"),
                  QStringLiteral("        <IMPOFFSET> -3 </IMPOFFSET>"),
                  QStringLiteral("        <IALARMDELAY> 20 </IALARMDELAY>"),
                  QStringLiteral("        <IALARMLEN> 21 </IALARMLEN>"),
                  QStringLiteral("        <IALARMLEVEL> 22 </IALARMLEVEL>"),
                  QStringLiteral("        <DCALARMPERCENT> 70 </DCALARMPERCENT>"),
                  QStringLiteral("        <THEFF_ALM> 9998 </THEFF_ALM>"),
                  QStringLiteral("        <THEFF_CNT> 0 </THEFF_CNT>"),
                  QStringLiteral("        <ALMINHIBIT_TIME> 99998 </ALMINHIBIT_TIME>"),
                  QStringLiteral("        <EVASNR> 12345678 </EVASNR>"),
              }));
}

TEST_F(header_fixture, each_not_supplied_marker_drops_only_its_own_line)
{
    // Only THEFF_ALM carries the marker here, so only its line goes; THEFF_CNT 17 and
    // ALMINHIBIT_TIME 600 stay.
    channels[1].THEFF_ALM = 9999;
    channels[1].THEFF_CNT = 17;
    channels[1].ALMINHIBIT_TIME = 600;
    EXPECT_EQ(header_lines_between("<FWVERS>", "<EVASNR>"),
              (QStringList{
                  QStringLiteral("        <FWVERS> V2.10 </FWVERS>"),
                  QStringLiteral("        <THEFF_CNT> 17 </THEFF_CNT>"),
                  QStringLiteral("        <ALMINHIBIT_TIME> 600 </ALMINHIBIT_TIME>"),
                  QStringLiteral("        <EVASNR> inactive </EVASNR>"),
              }));
}

TEST_F(header_fixture, firing_order_of_an_in_line_engine_skips_100_and_200)
{
    sensor_channel& ch = channels[1];
    ch.NUMZYL = 6;
    // 100 and 200 give empty items, so six entries yield four names.
    ch.FIRINGORDER = {1, 100, 5, 200, 99, 0};
    EXPECT_EQ(header_lines_between("<FIRINGORDER>", "<FIRINGORDER>"),
              QStringList{QStringLiteral("        <FIRINGORDER> 1 5 99 0 </FIRINGORDER>")});
}

TEST_F(header_fixture, a_cylinder_count_outside_the_table_is_held_to_it)
{
    for (const int numzyl : {-1, 0, 25, 1000}) {
        // A copy, so the fixture's channel stays as it was; log_header_lines builds the lines
        // without writing a file.
        sensor_channel ch = channels[1];
        ch.NUMZYL = numzyl;
        ch.FIRINGORDER.fill(1);
        log_header_context context;
        const QStringList lines = log_header_lines(ch, context);
        const auto order = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& l) { return l.contains(QStringLiteral("<FIRINGORDER>")); });
        ASSERT_NE(order, lines.end());
        // The firing order table holds 24 entries: a count of zero or less writes none, and 25 or
        // 1000 still writes 24, each " 1".
        EXPECT_EQ(order->count(QStringLiteral(" 1")), numzyl > 0 ? 24 : 0) << numzyl;
    }
}

TEST(firing_order_item, names_in_line_and_bank_cylinders)
{
    // Entries below 100 are written as numbers, 101 to 199 as bank A cylinder entry − 100, and 201
    // on as bank B cylinder entry − 200; 100 and 200 give nothing. Each item starts with a space.
    const struct {
        int32_t entry;
        const char* item;
    } cases[] = {{1, " 1"}, {99, " 99"}, {0, " 0"}, {100, ""}, {101, " A1"}, {199, " A99"},
                 {200, ""}, {201, " B1"}, {224, " B24"}};
    for (const auto& c : cases)
        EXPECT_EQ(firing_order_item(c.entry), QString::fromLatin1(c.item)) << c.entry;
}

TEST(chart_days, counts_days_since_1899_12_30_with_the_time_as_fraction)
{
    // Day 0 is 1899-12-30. 25 June 2019 is day 43641 and 18:00 adds 0.75. Noon on the day before
    // day 0 is −1 + 0.5 = −0.5: the fraction is added to the day, not taken from it.
    EXPECT_EQ(chart_days(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(chart_days(QDateTime(QDate(2019, 6, 25), QTime(18, 0))), 43641.75);
    EXPECT_EQ(chart_days(QDateTime(QDate(1899, 12, 29), QTime(12, 0))), -0.5);
}

TEST_F(header_fixture, the_time_range_choice_reaches_the_next_header)
{
    // Set before header_lines_between creates the file. With a 24 h span at 18:00 the axis starts
    // one day back: 43641.75 − 1 = 43640.75.
    charts.set_time_span(chart_span_24_h);
    at(18, 0, 0);
    EXPECT_EQ(header_lines_between("<XAXISMIN>", "<XAXISSPAN>"),
              (QStringList{QStringLiteral("        <XAXISMIN> 43640.75</XAXISMIN>"),
                           QStringLiteral("        <XAXISSPAN> 1</XAXISSPAN>")}));
}
