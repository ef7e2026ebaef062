#pragma once
#include <QString>

namespace kestra::ui {

// The control name of one member of a control array, as the station's forms spell it:
// "Lbl_alminhibit(2)". Tests, screenshots and stored settings find the controls by it.
inline QString indexed_name(const char* name, int index)
{
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

} // namespace kestra::ui
