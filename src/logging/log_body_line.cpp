/*
 * Reads one body line of a measurement log: a REC1 record of whole numbers, a REC2 or REC3 curve
 * of a fixed point count, or a comment or marker text, each opened by its tag and an HH:MM:SS time
 * and closed by its own tag. parse_log_body_line picks the kind from the opening and hands the
 * rest to record or framed, which share time_of_day and, for records, read_numbers. The other
 * functions serve reading after a crash: next_line_opening and glued_line_in_text find where a
 * second line was glued on, and is_cut_line tells whether an unclosed line is the head of one the
 * station writes.
 */
#include "logging/log_body_line.h"
#include "logging/log_text.h"
#include <algorithm>
#include <charconv>

namespace kestra {

namespace {

// Every opening a body line can start with, scanned by next_line_opening and is_cut_line; each
// ends with its blank, so a tag without the blank does not match.
constexpr std::string_view openings[] = {"<REC1> ", "<REC2> ", "<REC3> ", "<!-- ", "<#-- "};
constexpr size_t time_length = 8;

int two_digits(const char* p)
{
    // A character that is no decimal digit gives -1, which time_of_day rejects with its range
    // test; "07" gives 7.
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// "HH:MM:SS" at the head of text; -1 when it is none.
int time_of_day(std::string_view text)
{
    // The size test comes first so that the reads of text[2], text[5] and the digit pairs stay
    // inside text.
    if (text.size() < time_length || text[2] != ':' || text[5] != ':')
        return -1;
    const int h = two_digits(text.data());
    const int m = two_digits(text.data() + 3);
    const int s = two_digits(text.data() + 6);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return -1;
    // Seconds since midnight, 0..86399: "12:34:56" gives 12*3600 + 34*60 + 56 = 45296. Only the
    // first eight characters are read.
    return h * 3600 + m * 60 + s;
}

// The blank-separated integers of text into out; how many, or -1 for a word that is no
// integer or more words than out holds.
template <size_t N>
int read_numbers(std::string_view text, std::array<int32_t, N>& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int count = 0;
    for (;;) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end)
            return count;
        // A further word after N stored values fails instead of writing past out.
        if (count == int(N))
            return -1;
        int32_t value = 0;
        // from_chars takes a leading '-' but no '+' and fails outside int32_t; the word must end
        // at a blank or the end, so "4x" gives -1, while "12 -3" stores 12 and -3 and gives 2, and
        // an all-blank text gives 0.
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || (next < end && *next != ' '))
            return -1;
        out[size_t(count++)] = value;
        p = next;
    }
}

// The part between "<RECn> HH:MM:SS " and " </RECn>".
log_body_parse record(std::string_view line, std::string_view closing, log_line& out, int& seconds)
{
    std::string_view rest = line.substr(7);
    seconds = time_of_day(rest);
    if (seconds < 0)
        return log_body_parse::bad_time;
    rest.remove_prefix(time_length);
    if (rest.size() < closing.size() || rest.substr(rest.size() - closing.size()) != closing)
        return log_body_parse::not_closed;
    rest.remove_suffix(closing.size());
    // After the time either the closing follows at once or a blank does: "<REC1> 10:00:005
    // </REC1>" leaves "5" here and is a bad time.
    if (!rest.empty() && rest.front() != ' ')
        return log_body_parse::bad_time;
    if (out.kind == log_line_kind::linear) {
        // value_count takes read_numbers' result as it is, so after bad_values it may be -1; a
        // REC1 without values gives 0 and also fails.
        out.value_count = read_numbers(rest, out.values);
        return out.value_count >= 1 ? log_body_parse::ok : log_body_parse::bad_values;
    }
    const int points = read_numbers(rest, out.points);
    if (points < 0)
        return log_body_parse::bad_values;
    // Too few points is bad_points; more than out.points holds has already come back as -1, that
    // is bad_values.
    return points == log_curve_points ? log_body_parse::ok : log_body_parse::bad_points;
}

log_body_parse framed(std::string_view line, log_line& out, int& seconds)
{
    std::string_view rest = line.substr(5);
    seconds = time_of_day(rest);
    if (seconds < 0)
        return log_body_parse::bad_time;
    rest.remove_prefix(time_length);
    constexpr std::string_view closing = " -->";
    if (rest.size() < closing.size() || rest.substr(rest.size() - closing.size()) != closing)
        return log_body_parse::not_closed;
    rest.remove_suffix(closing.size());
    // One blank between time and text is dropped: "<!-- 08:15:00 pump on -->" gives "pump on",
    // "<!-- 08:15:00 -->" an empty text; further blanks stay in the text.
    if (!rest.empty()) {
        if (rest.front() != ' ')
            return log_body_parse::bad_time;
        rest.remove_prefix(1);
    }
    out.text = log_text(rest);
    return log_body_parse::ok;
}

} // namespace

log_body_parse parse_log_body_line(std::string_view line, log_line& out, int& seconds_of_day)
{
    // Five characters are the shortest opening; a record also needs seven, so "<REC1>" alone is
    // not a line.
    if (line.size() < 5 || line[0] != '<')
        return log_body_parse::not_a_line;
    if (line.size() >= 7 && line.substr(0, 4) == "<REC" && line[5] == '>' && line[6] == ' ') {
        // The caller's line is reused: a record keeps no text of an earlier comment.
        if (!out.text.isNull())
            out.text = QString();
        // The digit after "<REC" picks the kind and the closing tag; out.kind is set before the
        // parse, so it holds the kind even when the parse fails.
        switch (line[4]) {
        case '1':
            out.kind = log_line_kind::linear;
            return record(line, " </REC1>", out, seconds_of_day);
        case '2':
            out.kind = log_line_kind::thermo_curve;
            return record(line, " </REC2>", out, seconds_of_day);
        case '3':
            out.kind = log_line_kind::angular_curve;
            return record(line, " </REC3>", out, seconds_of_day);
        default:
            return log_body_parse::not_a_line;
        }
    }
    if (line.substr(0, 5) == "<!-- ") {
        out.kind = log_line_kind::comment;
        return framed(line, out, seconds_of_day);
    }
    if (line.substr(0, 5) == "<#-- ") {
        out.kind = log_line_kind::marker;
        return framed(line, out, seconds_of_day);
    }
    return log_body_parse::not_a_line;
}

size_t next_line_opening(std::string_view line)
{
    // One pass over the '<' only: looking for each opening over the whole rest again and again
    // would make a long line full of one kind of opening cost its length squared.
    for (size_t at = line.find('<', 1); at != std::string_view::npos; at = line.find('<', at + 1)) {
        // The search starts at 1 so the line's own opening is not reported; the first '<' that
        // begins any opening wins.
        const std::string_view rest = line.substr(at);
        for (const std::string_view opening : openings)
            if (rest.starts_with(opening))
                return at;
    }
    return std::string_view::npos;
}

bool is_cut_line(std::string_view line)
{
    for (const std::string_view opening : openings) {
        // A line shorter than an opening counts as cut when it is that opening's head, so "<RE"
        // and an empty line give true.
        if (line.size() < opening.size()) {
            if (opening.starts_with(line))
                return true;
            continue;
        }
        if (!line.starts_with(opening))
            continue;
        std::string_view rest = line.substr(opening.size());
        // "HH:MM:SS", or as much of it as was written.
        constexpr std::string_view time_pattern = "00:00:00";
        // Only the shape is tested, digits and colons, not the ranges of time_of_day, since the
        // writing may have stopped inside a field.
        for (size_t i = 0; i < std::min(rest.size(), time_length); ++i)
            if (time_pattern[i] == ':' ? rest[i] != ':' : (rest[i] < '0' || rest[i] > '9'))
                return false;
        if (rest.size() <= time_length)
            return true;
        rest.remove_prefix(time_length);
        const bool is_record = opening[1] == 'R';
        // A comment or marker counts as cut just when its " -->" is missing.
        if (!is_record)
            return !rest.ends_with(" -->");
        // Numbers and blanks, then perhaps the head of the closing tag.
        const std::string_view closing = line[4] == '1' ? " </REC1>" : line[4] == '2' ? " </REC2>" : " </REC3>";
        // The longest proper head of the closing is dropped: "<REC1> 10:00:00 5 6 </RE" leaves " 5
        // 6" and gives true; a whole closing is never dropped, so a complete record keeps its '<'
        // and gives false.
        for (size_t k = closing.size() - 1; k > 0; --k) {
            if (rest.ends_with(closing.substr(0, k))) {
                rest.remove_suffix(k);
                break;
            }
        }
        return rest.find_first_not_of("0123456789- ") == std::string_view::npos;
    }
    return false;
}

size_t glued_line_in_text(std::string_view line)
{
    // An opening not followed by a valid time is text that only looks like a tag: in "see <!--
    // note <REC1> 10:00:00 1" the "<!-- " is passed over and the position of "<REC1> " is
    // returned.
    for (size_t at = next_line_opening(line); at != std::string_view::npos;) {
        const std::string_view rest = line.substr(at);
        const size_t opening = rest.starts_with("<REC") ? 7 : 5;
        if (time_of_day(rest.substr(opening)) >= 0)
            return at;
        // next_line_opening counts from the start of rest and skips the '<' there, so its result
        // is shifted by at.
        const size_t further = next_line_opening(rest);
        at = further == std::string_view::npos ? further : at + further;
    }
    return std::string_view::npos;
}

const char* log_body_parse_text(log_body_parse result)
{
    switch (result) {
    case log_body_parse::ok:
        return "ok";
    case log_body_parse::not_a_line:
        return "not a record, comment or marker line";
    case log_body_parse::bad_time:
        return "the time is not HH:MM:SS";
    case log_body_parse::bad_values:
        return "a value is not a whole number, or a REC1 line has no value or more than five";
    case log_body_parse::bad_points:
        return "a curve line without its 256 points";
    case log_body_parse::not_closed:
        return "the line has no closing tag";
    }
    // A value outside the enumerators gives "?".
    return "?";
}

} // namespace kestra
