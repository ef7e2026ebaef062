#pragma once
#include <QColor>

namespace kestra::ui {

// The station stores and exchanges colours as 0xBBGGRR integers (red in the low byte), as the
// settings, the log header and the Evaluator-era panels always did. Every conversion between
// such an integer and a QColor goes through these two functions; QColor(QRgb) would swap red
// and blue.
QColor bgr_to_qcolor(int bgr);
int qcolor_to_bgr(const QColor& colour);

} // namespace kestra::ui
