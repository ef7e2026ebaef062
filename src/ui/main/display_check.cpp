/*
 * Decides from the environment, and for X from a trial connection, whether a display is reachable.
 * It returns a short reason when none is, and empty otherwise.
 */
#include "ui/main/display_check.h"
#include <X11/Xlib.h>
#include <cstdlib>

namespace kestra {

namespace {

QString variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

} // namespace

QString missing_display_reason()
{
    const QString platform = variable("QT_QPA_PLATFORM");
    // offscreen, vnc, eglfs and the like need no X server; Qt judges them itself.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return QString();
    const QString x_display = variable("DISPLAY");
    const QString wayland_display = variable("WAYLAND_DISPLAY");
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland_display.isEmpty() ? QStringLiteral("no display (WAYLAND_DISPLAY is not set)") : QString();
    if (x_display.isEmpty())
        return wayland_display.isEmpty() || !platform.isEmpty() ? QStringLiteral("no display (DISPLAY is not set)") : QString();
    // Opening and closing a connection tests that the X server actually answers.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return QStringLiteral("cannot open the display %1").arg(x_display);
    XCloseDisplay(display);
    return QString();
}

} // namespace kestra
