/*
 * Builds the status text one CR LF-ended line at a time, with stamped lines taking the clock's
 * date and time first; appending never trims, so the text only shrinks when cap is called.
 */
#include "station/status_text.h"
#include "platform/clock.h"

namespace kestra {

void status_text::append_line(const QString& line)
{
    text_ += line + QStringLiteral("\r\n");
    emit line_appended(line);
}

void status_text::append_stamped(const clock& clk, const QString& text)
{
    const QDateTime now = clk.now();
    append_line(date_text(now) + QLatin1Char(' ') + time_text(now) + QLatin1Char(' ') + text);
}

void status_text::cap()
{
    if (text_.size() <= max_chars)
        return;
    text_ = text_.right(max_chars);
    emit text_cut();
}

} // namespace kestra
