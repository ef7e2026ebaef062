/*
 * Checks format_time_label with the chart notation, where n and nn stand for minutes and m for
 * month. Single letters drop the leading zero, doubled letters pad to two digits, and yy keeps the
 * last two digits of the year.
 */
#include "ui/widgets/time_label_format.h"

#include <gtest/gtest.h>

namespace kestra::ui {
namespace {

TEST(time_label_format_test, chart_notation_with_nn_for_minutes)
{
    const QDateTime t(QDate(2019, 7, 5), QTime(8, 3, 9));
    EXPECT_EQ(format_time_label(t, QStringLiteral("d/m hh:nn:ss")), QStringLiteral("5/7 08:03:09"));
    EXPECT_EQ(format_time_label(t, QStringLiteral("dd.mm.yyyy h:n")), QStringLiteral("05.07.2019 8:3"));
    EXPECT_EQ(format_time_label(t, QStringLiteral("yy")), QStringLiteral("19"));
    EXPECT_EQ(format_time_label(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), QStringLiteral("d/m hh:nn:ss")),
              QStringLiteral("28/12 23:59:59"));
}

} // namespace
} // namespace kestra::ui
