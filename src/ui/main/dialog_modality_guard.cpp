#include "ui/main/dialog_modality_guard.h"
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <QWidget>

namespace kestra {

dialog_modality_guard::dialog_modality_guard(QObject* parent) : QObject(parent)
{
    // A desktop's own dialogs (a file chooser of the desktop theme) are no Qt windows whose
    // modality could be kept; Qt's own are used throughout.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::instance()->installEventFilter(this);
}

bool dialog_modality_guard::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is on the screen, when its modality still counts.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->windowModality() == Qt::ApplicationModal && w->parentWidget() != nullptr) {
            w->setWindowModality(Qt::WindowModal);
            // A dialog already made modal passes its modality to its native window only when
            // it is created; this one is.
            if (QWindow* native = w->windowHandle())
                native->setModality(Qt::WindowModal);
        }
    }
    return false;
}

} // namespace kestra
