/*
 * Connects the application's end-of-session signals to the station. A commit-data request only
 * writes a trace line. The aboutToQuit signal and a Quit event seen by the filter each call
 * request_close(true) on the station.
 */
#include "ui/main/session_end_watch.h"
#include "platform/trace.h"
#include "station/station.h"
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace kestra {

session_end_watch::session_end_watch(station& st, QObject* application)
    : st_(st), application_(application)
{
    // The filter is installed before the connections, so a Quit event sent right after
    // construction already reaches eventFilter.
    application->installEventFilter(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(application))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { commit_data_requested(); });
    // A plain QObject, as in tests, fails both casts and keeps only the event filter.
    if (auto* core = qobject_cast<QCoreApplication*>(application))
        connect(core, &QCoreApplication::aboutToQuit, this, [this] { st_.request_close(true); });
}

void session_end_watch::commit_data_requested()
{
    // The logs and the event file are written as the station goes: there is nothing to commit.
    trace_line(QStringLiteral("The desktop saves its session; the station keeps logging"));
}

bool session_end_watch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == application_ && event->type() == QEvent::Quit)
        st_.request_close(true);
    // The base result is returned, so the Quit event is never swallowed and still reaches the
    // application.
    return QObject::eventFilter(watched, event);
}

} // namespace kestra
