/*
 * Checks str_form, which writes a number with a leading blank for positives or '-' for negatives,
 * no zero before the point, at most 15 significant digits, and an E form with a signed exponent
 * outside the plain range. It also checks val_number, which reads the leading number of a text and
 * gives 0 when there is none.
 */
#include "config/number_text.h"
#include <gtest/gtest.h>
#include <cmath>

using kestra::str_form;
using kestra::val_number;

struct str_case {
    double value;
    const char* text;
};

class str_form_test : public ::testing::TestWithParam<str_case> {};

TEST_P(str_form_test, writes_the_classic_form)
{
    EXPECT_EQ(str_form(GetParam().value).toStdString(), GetParam().text);
}

// 0.0001 stays plain while 1E-05 and 1E+15 switch to the exponent form, and 1/3 shows 15 digits.
INSTANTIATE_TEST_SUITE_P(
    table, str_form_test,
    ::testing::Values(str_case{479, " 479"}, str_case{1, " 1"}, str_case{0, " 0"}, str_case{-3, "-3"},
                      str_case{0.5, " .5"}, str_case{0.05, " .05"}, str_case{0.03, " .03"},
                      str_case{1.0 / 720, " 1.38888888888889E-03"}, str_case{1.0 / 96, " 1.04166666666667E-02"},
                      str_case{1E-05, " 1E-05"}, str_case{1E+15, " 1E+15"}, str_case{-0.5, "-.5"},
                      str_case{1.0 / 3, " .333333333333333"}, str_case{123456789012345, " 123456789012345"},
                      str_case{0.0001, " .0001"}, str_case{65410, " 65410"}, str_case{2.5, " 2.5"},
                      str_case{-1E-20, "-1E-20"}, str_case{1E+100, " 1E+100"}));

struct val_case {
    const char* text;
    double value;
};

class val_number_test : public ::testing::TestWithParam<val_case> {};

TEST_P(val_number_test, reads_the_leading_number)
{
    EXPECT_DOUBLE_EQ(val_number(QString::fromLatin1(GetParam().text)), GetParam().value);
}

// Leading blanks and tabs are skipped, and reading stops where the number can no longer go on: "12
// 34" is 12, "1e" is 1, "2.5e+2x" is 250.
INSTANTIATE_TEST_SUITE_P(
    table, val_number_test,
    ::testing::Values(val_case{"", 0}, val_case{"yes", 0}, val_case{" 479", 479}, val_case{"479abc", 479},
                      val_case{"  -3", -3}, val_case{".5", 0.5}, val_case{"1.0", 1}, val_case{"1E-05", 1E-05},
                      val_case{" 1.38888888888889E-03", 1.38888888888889E-03}, val_case{"12 34", 12},
                      val_case{"+7", 7}, val_case{"1e", 1}, val_case{"2.5e+2x", 250}, val_case{"-", 0},
                      val_case{".", 0}, val_case{"\t42", 42}));

TEST(val_number_test, saturates_numbers_beyond_a_double)
{
    // A number too large saturates to infinity, one too small to zero.
    EXPECT_TRUE(std::isinf(val_number(QStringLiteral("1e999"))));
    EXPECT_EQ(val_number(QStringLiteral("1e-999")), 0.0);
}

TEST(str_form_test, round_trips_through_val)
{
    // Fifteen significant digits bring the value back within a relative 1e-14.
    for (double v : {479.0, -3.0, 0.5, 1.0 / 720, 1E-05, 1E+15, 62300.0})
        EXPECT_NEAR(val_number(str_form(v)), v, std::fabs(v) * 1e-14) << v;
}
