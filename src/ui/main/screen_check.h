#pragma once
#include <QSize>
#include <QString>

class QWidget;

namespace kestra {

// The station's window needs 1280 x 1024; the check lets 1272 x 937 pass, as it always did.
bool screen_large_enough(QSize screen);
QString screen_warning_text(QSize screen);

// Asks the operator on a small screen: true to go on (OK), false to end (Cancel).
bool screen_check(QSize screen, QWidget* parent);

} // namespace kestra
