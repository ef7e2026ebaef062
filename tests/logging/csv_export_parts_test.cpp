#include "logging/csv_row.h"
#include "logging/scaled_value.h"
#include <gtest/gtest.h>
#include <limits>

using namespace kestra;

namespace {

struct scaled_case {
    double factor;
    int32_t raw;
    const char* text;
};

// The SCALE factors the station writes (speed bands, Tvoltage, polar scales) and their edges:
// no binary fraction noise, a sign before a value under one, no trailing zeros.
TEST(scaled_value, a_value_is_written_with_the_decimals_of_its_factor)
{
    const scaled_case cases[] = {
        {1, 750, "750"},        {1, -6, "-6"},         {0.05, 3, "0.15"},     {0.05, -3, "-0.15"},
        {0.05, 2003, "100.15"}, {0.5, 21, "10.5"},     {0.5, 20, "10"},       {0.2, 750, "150"},
        {0.04, 1, "0.04"},      {0.1, 0, "0"},         {0.1, -10, "-1"},      {2, 7, "14"},
        // The thermo voltage's hundredths of a millivolt.
        {0.01, 298, "2.98"},    {0.01, 300, "3"},      {0.01, -5, "-0.05"},   {0.01, 7, "0.07"},
        {1, std::numeric_limits<int32_t>::min(), "-2147483648"},
        {0.05, std::numeric_limits<int32_t>::max(), "107374182.35"},
        {1.0 / 3, 3, "1"}, // no decimal factor: the nearest double
    };
    for (const scaled_case& c : cases) {
        std::string out;
        scaled_value(c.factor).append(out, c.raw);
        EXPECT_EQ(out, c.text) << c.factor << " x " << c.raw;
    }
}

TEST(csv_row, fields_are_quoted_only_where_a_spreadsheet_would_misread_them)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Engine 1", "Engine 1"},
        {"Aft, port", "\"Aft, port\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" % alarm", "\" % alarm\""},
        {"", ""},
    };
    for (const auto& [field, expected] : cases) {
        std::string row;
        append_csv_field(row, std::string_view(field));
        EXPECT_EQ(row, expected) << field;
    }
    std::string row;
    append_csv_field(row, QStringLiteral("S\u00FCd"));
    EXPECT_EQ(row, "S\xC3\xBC" "d");
}

} // namespace
