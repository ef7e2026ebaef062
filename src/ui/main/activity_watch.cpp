/*
 * Installs one event filter on the whole application that reports every key press, mouse press,
 * mouse move and wheel turn aimed at a widget to the access control as activity. The filter never
 * consumes an event.
 */
#include "ui/main/activity_watch.h"
#include "access/access_control.h"
#include <QCoreApplication>
#include <QEvent>

namespace kestra {

namespace {
class activity_filter final : public QObject {
public:
    activity_filter(access_control& access, QObject* owner) : QObject(owner), access_(access) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            // Events aimed at objects that are not widgets, such as native windows, are not
            // counted.
            if (watched->isWidgetType())
                access_.activity();
            break;
        default: break;
        }
        return false;
    }

private:
    access_control& access_;
};
} // namespace

void watch_activity(access_control& access, QObject* owner)
{
    QCoreApplication::instance()->installEventFilter(new activity_filter(access, owner));
}

} // namespace kestra
