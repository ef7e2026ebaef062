/*
 * Refuses, as it is typed, any '/', '\\' or control character in a location. "." and ".." are
 * Intermediate: they can still be extended, for example to "..a", but are never accepted. Any
 * other text, including the empty one, is Acceptable.
 */
#include "ui/config/location_validator.h"

namespace kestra::ui {

QValidator::State location_validator::validate(QString& input, int&) const
{
    for (const QChar c : input)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return Invalid;
    if (input == QLatin1String(".") || input == QLatin1String(".."))
        return Intermediate;
    return Acceptable;
}

} // namespace kestra::ui
