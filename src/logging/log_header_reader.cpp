/*
 * Parses a measurement log header one line at a time. feed checks the two opening lines and skips
 * blank ones. Each other line is either a lone opening or closing tag, which switches section_ or
 * opens an entry type, or a one-line element, which element or structure_line stores in header_
 * according to the current section. Any line that cannot be placed ends reading through fail,
 * which keeps the message and locks the state, so later feeds return it unchanged. Reading is done
 * only at "<LOG>", and only after a LOGDATE was seen.
 */
#include "logging/log_header_reader.h"
#include "logging/log_text.h"

namespace kestra {

namespace {

// Accepts only non-empty runs of ASCII letters, digits and underscores, so a blank or a slash
// inside a tag rejects the line.
bool is_tag(const QString& tag)
{
    if (tag.isEmpty())
        return false;
    for (const QChar c : tag)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() >= 0x80)
            return false;
    return true;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

// Stores the message and returns the failed state in one step, so every caller can return its
// result directly.
log_header_reader::state log_header_reader::fail(const QString& text)
{
    error_ = text;
    return state_ = state::failed;
}

log_header_reader::state log_header_reader::feed(std::string_view raw)
{
    if (state_ != state::reading)
        return state_;
    // The line is counted before any check, so line_count includes the failing line or the "<LOG>"
    // line. With max_lines 400, the 401st line fails.
    const int number = ++header_.line_count;
    if (number > max_lines)
        return fail(QStringLiteral("no \"<LOG>\" line after %1 header lines").arg(max_lines));
    const QString line = log_text(raw);
    const QString t = line.trimmed();
    // The first two lines are only checked by their prefix, and the rest of them is ignored.
    if (number == 1)
        return t.startsWith(QStringLiteral("<?xml")) ? state_
                                                     : fail(QStringLiteral("not a measurement log: the first line is not \"<?xml ...?>\""));
    if (number == 2)
        return t.startsWith(QStringLiteral("<!DOCTYPE LOG")) ? state_
                                                             : fail(QStringLiteral("not a measurement log: no \"<!DOCTYPE LOG >\" line"));
    if (t.isEmpty())
        return state_;
    if (t == QStringLiteral("<LOG>")) {
        if (!header_.log_date.isValid())
            return fail(QStringLiteral("the header names no LOGDATE"));
        return state_ = state::done;
    }
    // The first '>' ends the tag, so "<NAME>Speed</NAME>" gives tag "NAME" with close at 5.
    const qsizetype close = t.indexOf(QLatin1Char('>'));
    if (!t.startsWith(QLatin1Char('<')) || close < 0)
        return fail(QStringLiteral("header line not understood: ") + quoted(t));
    QString tag = t.mid(1, close - 1);
    // The line is a single tag. A closing tag clears section_ and an opening one becomes the
    // section, so sections do not nest. Inside ENTRYTYPES, other tags open or close one entry type
    // and leave section_ as it is.
    if (close == t.size() - 1) {
        const bool closing = tag.startsWith(QLatin1Char('/'));
        if (closing)
            tag.remove(0, 1);
        if (!is_tag(tag))
            return fail(QStringLiteral("header line not understood: ") + quoted(t));
        if (section_ == QStringLiteral("ENTRYTYPES") && tag != section_) {
            in_entry_type_ = !closing;
            if (!closing)
                header_.entry_types.push_back(log_entry_type{tag, {}, {}, {}, {}});
        } else {
            section_ = closing ? QString() : tag;
        }
        return state_;
    }
    // An element must close with its own tag on the same line, or the header fails.
    const QString end = QStringLiteral("</") + tag + QLatin1Char('>');
    if (!is_tag(tag) || !t.endsWith(end))
        return fail(QStringLiteral("header line not understood: ") + quoted(t));
    // For "<NAME>Speed</NAME>", 18 - 5 - 1 - 7 gives 5 characters: "Speed".
    QString value = t.mid(close + 1, t.size() - close - 1 - end.size());
    // STRUCTURE values hold a nested layout tag, so they go to structure_line instead of element.
    if (section_ == QStringLiteral("STRUCTURE"))
        return structure_line(tag, value);
    if (in_entry_type_ && tag == QStringLiteral("UNIT")) {
        // The blanks before a unit are the station's own and belong to the text it shows.
        const qsizetype open = line.indexOf(QStringLiteral("<UNIT>"));
        const qsizetype stop = line.lastIndexOf(end);
        value = line.mid(open + 6, stop - open - 6);
    }
    return element(tag, value);
}

log_header_reader::state log_header_reader::element(const QString& tag, const QString& raw)
{
    // Every value except UNIT is trimmed. Unknown tags inside INFO are ignored, but elements
    // outside every recognised block fail.
    const QString value = raw.trimmed();
    bool ok = true;
    if (section_ == QStringLiteral("INFO")) {
        if (tag == QStringLiteral("VERSION")) {
            header_.version = value;
        } else if (tag == QStringLiteral("LOGNAME")) {
            header_.log_name = value;
        } else if (tag == QStringLiteral("LOGDATE")) {
            header_.log_date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
            // Both checks are required: exactly eight characters, and a valid calendar date.
            if (value.size() != 8 || !header_.log_date.isValid())
                return fail(QStringLiteral("LOGDATE is not a date: ") + quoted(value));
        } else if (tag == QStringLiteral("LOGHOUR")) {
            const int hour = value.toInt(&ok);
            // "07" is accepted, while "7" and "24" are not.
            if (!ok || value.size() != 2 || hour < 0 || hour > 23)
                return fail(QStringLiteral("LOGHOUR is not an hour: ") + quoted(value));
            header_.log_hour = hour;
        }
        return state_;
    }
    if (section_ == QStringLiteral("PARAMETER")) {
        // Every PARAMETER element, FIRINGORDER and FIRINGANGLE included, is kept in file order.
        // Those two are also split on blanks into items, so " 0 240 480" gives three angles.
        header_.parameters.emplace_back(tag, value);
        if (tag == QStringLiteral("FIRINGORDER")) {
            header_.firing_order = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (tag == QStringLiteral("FIRINGANGLE")) {
            for (const QString& item : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                header_.firing_angle.push_back(item.toInt(&ok));
                if (!ok)
                    return fail(QStringLiteral("FIRINGANGLE item is not a number: ") + quoted(item));
            }
        }
        return state_;
    }
    // Elements between an entry type's opening and closing tags fill the entry type opened last.
    if (in_entry_type_ && !header_.entry_types.empty()) {
        log_entry_type& type = header_.entry_types.back();
        if (tag == QStringLiteral("NAME")) {
            type.name = value;
        } else if (tag == QStringLiteral("UNIT")) {
            type.unit = raw;
        } else if (tag == QStringLiteral("SCALE")) {
            type.scale = value.toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("SCALE of %1 is not a number: ").arg(type.tag) + quoted(value));
        } else if (tag == QStringLiteral("COLOR")) {
            type.color = value.toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("COLOR of %1 is not a number: ").arg(type.tag) + quoted(value));
        }
        return state_;
    }
    return fail(QStringLiteral("element <%1> outside the header's blocks").arg(tag));
}

log_header_reader::state log_header_reader::structure_line(const QString& tag, const QString& value)
{
    // "<LINEAR> T1 T2 T3 T6 T7 T8 </LINEAR>"
    const qsizetype close = value.indexOf(QLatin1Char('>'));
    // The layout needs at least one character between '<' and '>'. For "<LINEAR> T1 T2 </LINEAR>",
    // this gives layout "LINEAR" and fields "T1" and "T2".
    const QString layout = close > 1 && value.startsWith(QLatin1Char('<')) ? value.mid(1, close - 1) : QString();
    const QString end = QStringLiteral("</") + layout + QLatin1Char('>');
    if (!is_tag(layout) || !value.endsWith(end))
        return fail(QStringLiteral("STRUCTURE of %1 not understood").arg(tag));
    const QString fields = value.mid(close + 1, value.size() - close - 1 - end.size());
    header_.structure.push_back(log_structure{tag, layout, fields.split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    return state_;
}

} // namespace kestra
