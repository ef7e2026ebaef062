#pragma once
#include <QString>

namespace kestra {

// The "Str" form the settings file has always used for numbers: one leading blank for a number
// that is not negative, at most 15 significant digits, no leading zero before the point
// (" .5"), exponent notation for very small or very large magnitudes (" 1E-05", " 1E+15") and
// whenever the fixed form would need more than 15 digits after the point
// (" 1.38888888888889E-03").
QString str_form(double value);

// The "Val" rule for reading numbers: leading blanks skipped, the longest leading decimal
// number (sign, digits, point, exponent) taken, the rest ignored; no number gives 0.
double val_number(const QString& text);

} // namespace kestra
