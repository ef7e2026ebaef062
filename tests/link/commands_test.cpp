/*
 * Checks the text form of evaluator commands. compute_lrc yields the two lower-case hex digits
 * that command_line appends before CR LF. hex4 and hex2 build the upper-case numeric fields,
 * parameter_command lays out the write-parameter body, and next_poll_command steps through the
 * poll requests.
 */
#include "link/commands.h"
#include <QByteArrayList>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

struct lrc_case {
    const char* text;
    const char* lrc;
};

class lrc_table : public ::testing::TestWithParam<lrc_case> {};

} // namespace

TEST_P(lrc_table, compute_lrc)
{
    EXPECT_EQ(compute_lrc(QByteArray(GetParam().text)), QByteArray(GetParam().lrc));
}

// The LRC is the two's complement of the byte sum after the colon. For ":8009" the sum
// 0x38+0x30+0x30+0x39 is 0xD1, and 0x100-0xD1 is 0x2F, giving "2f".
INSTANTIATE_TEST_SUITE_P(cases, lrc_table,
                         ::testing::Values(lrc_case{":00", "a0"}, lrc_case{":8009", "2f"}, lrc_case{":03", "9d"},
                                           lrc_case{":04", "9c"}, lrc_case{":06", "9a"}, lrc_case{":08", "98"},
                                           // sum 0 mod 256 gives 00, never "100"
                                           lrc_case{":", "00"}, lrc_case{":\x80\x80", "00"},
                                           lrc_case{":\x01", "ff"}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(commands, command_line_carries_lrc_and_cr_lf)
{
    EXPECT_EQ(command_line(":8009"), QByteArray(":80092f\r\n"));
    EXPECT_EQ(command_line(":00"), QByteArray(":00a0\r\n"));
}

TEST(commands, hex_fields_are_upper_case_with_leading_zeros_and_never_cut)
{
    EXPECT_EQ(hex4(0), QByteArray("0000"));
    EXPECT_EQ(hex4(0x2d0), QByteArray("02D0"));
    EXPECT_EQ(hex4(65535), QByteArray("FFFF"));
    // Widths are minimums only: 70000 needs five digits, and -1 prints as a full 32-bit value.
    EXPECT_EQ(hex4(70000), QByteArray("11170"));
    EXPECT_EQ(hex4(-1), QByteArray("FFFFFFFF"));
    EXPECT_EQ(hex2(0), QByteArray("00"));
    EXPECT_EQ(hex2(201), QByteArray("C9"));
    EXPECT_EQ(hex2(300), QByteArray("12C"));
}

TEST(commands, write_parameter_command_of_a_four_cylinder_engine_carries_all_24_entries)
{
    parameter_fields f;
    f.txt_alarmlevel = QStringLiteral("3");
    f.txt_nendehzahl = QStringLiteral("720");
    f.txt_overspeed = QStringLiteral("828");
    f.txt_num_cyl = QStringLiteral("4");
    f.Text_zundfolge[0] = QStringLiteral("1");
    f.Text_zundfolge[1] = QStringLiteral("3");
    f.Text_zundfolge[2] = QStringLiteral("4");
    f.Text_zundfolge[3] = QStringLiteral("201");
    f.txt_prealarmlevel = QStringLiteral("70");
    const QByteArray cmd = parameter_command(f);
    EXPECT_EQ(cmd.size(), 71);
    // Layout: ":07", then ALARMLEVEL 3, rated speed 720, overspeed 828 and cylinder count 4 as
    // four-digit words. Next come 24 two-digit firing-order entries, the unused 20 as zeros, then
    // the prealarm level 70: 3+16+48+4 = 71 characters.
    EXPECT_EQ(cmd, QByteArray(":07") + "0003" + "02D0" + "033C" + "0004" + "010304C9" + QByteArray(40, '0') + "0046");
    const QByteArray line = command_line(cmd);
    // command_line adds four characters: the two LRC digits and CR LF.
    EXPECT_EQ(line.size(), 75);
    EXPECT_TRUE(line.endsWith(compute_lrc(cmd) + "\r\n"));
}

TEST(commands, the_poll_cycle_sends_its_requests_in_order)
{
    int step = 0;
    QByteArrayList sent;
    for (int i = 0; i < 6; ++i)
        sent << next_poll_command(step);
    EXPECT_EQ(sent, (QByteArrayList{":00", ":03", ":04", ":06", ":08", ":00"}));
    // Steps 1 and 2 give an empty request and only move step on by one.
    step = 1;
    EXPECT_TRUE(next_poll_command(step).isEmpty());
    EXPECT_EQ(step, 2);
    EXPECT_TRUE(next_poll_command(step).isEmpty());
    EXPECT_EQ(step, 3);
}
