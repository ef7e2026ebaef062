#include "station/status_text.h"

namespace kestra {

void status_text::append_line(const QString& line)
{
    text_ += line + QStringLiteral("\r\n");
    emit line_appended(line);
}

void status_text::cap()
{
    if (text_.size() > max_chars)
        text_ = text_.right(max_chars);
}

} // namespace kestra
