#pragma once
#include <QSize>
#include <QString>

class QMessageBox;
class QWidget;

namespace kestra {

// The station's window needs 1280 x 1024; the check lets 1272 x 937 pass, as it always did.
bool screen_large_enough(QSize screen);
QString screen_warning_text(QSize screen);

// On a small screen: the warning with OK and Cancel, shown without holding anything up, so an
// unattended start logs at once as configured. OK only closes the warning; Cancel asks `window`
// to close as its close button does, under the same protected stop while channels log. Returns
// the warning (deleted when closed), or null when the screen is large enough.
QMessageBox* show_screen_warning(QSize screen, QWidget* window);

} // namespace kestra
