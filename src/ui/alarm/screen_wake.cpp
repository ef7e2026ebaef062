#include "ui/alarm/screen_wake.h"
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace kestra {

void wake_screen()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        wake_x_display(x11->display());
}

bool wake_x_display(Display* display)
{
    if (!display)
        return false;
    XResetScreenSaver(display);
    XForceScreenSaver(display, ScreenSaverReset);
    int event_base = 0;
    int error_base = 0;
    bool woken = false;
    // Asked first: a request of a missing extension is an X error that ends the program.
    if (DPMSQueryExtension(display, &event_base, &error_base) && DPMSCapable(display))
        woken = DPMSForceLevel(display, DPMSModeOn) != 0;
    XFlush(display);
    return woken;
}

} // namespace kestra
