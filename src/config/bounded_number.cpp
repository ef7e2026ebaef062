/*
 * Parses text with toInt and stores it only when parsing succeeded and the value lies within low
 * to high.
 */
#include "config/bounded_number.h"

namespace kestra {

void read_bounded_number(const QString& text, int low, int high, int& into)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && v >= low && v <= high)
        into = v;
}

} // namespace kestra
