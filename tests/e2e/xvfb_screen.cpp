/*
 * Starts a private Xvfb server, learns its display number from the server itself, and opens one
 * Xlib connection that listens for changes to the root window's children. Map, unmap and destroy
 * events of top-level windows queue up on that connection. The wait methods drain the queue under
 * a deadline, and ask_to_close sends the close request a window manager would. The destructor
 * closes the connection before stopping the server.
 */
#include "xvfb_screen.h"
#include <QDeadlineTimer>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace kestra::test {

namespace {

// A window may be gone by the time its name is asked for; Xlib's default would end the test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

} // namespace

xvfb_screen::xvfb_screen()
{
    // The server says its display number on its standard output once it accepts clients.
    server_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1 makes the server write its display number to standard output once it accepts
    // clients; -nolisten tcp keeps it to local connections.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    if (!server_.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(15000);
    QByteArray out;
    // Reads until a newline or 15 s; each wait uses only the time remaining.
    while (!out.contains('\n') && !deadline.hasExpired() && server_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        out += server_.readAllStandardOutput();
    bool number = false;
    // Non-numeric or empty output means no server to use, and name_ stays empty.
    out.trimmed().toInt(&number);
    if (!number)
        return;
    name_ = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    // Installed process-wide before the connection exists, so a window vanishing between event and
    // name lookup is ignored.
    XSetErrorHandler(ignore_errors);
    display_ = XOpenDisplay(name_.toLatin1().constData());
    if (display_) {
        // SubstructureNotifyMask on the root reports mapping and destruction of top-level windows.
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XFlush(display_);
    }
}

xvfb_screen::~xvfb_screen()
{
    if (display_)
        XCloseDisplay(display_);
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

bool xvfb_screen::next_event(void* event, instant deadline)
{
    // Polls the connection's socket until Xlib has a queued event; the poll only wakes the loop,
    // and XPending reads what arrived.
    while (!XPending(display_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display_, static_cast<XEvent*>(event));
    return true;
}

std::optional<xvfb_screen::appearance> xvfb_screen::wait_for_mapped(const QByteArray& title, int deadline_ms)
{
    const instant deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    XEvent event;
    while (next_event(&event, deadline)) {
        if (event.type != MapNotify)
            continue;
        const instant at = std::chrono::steady_clock::now();
        char* name = nullptr;
        // Non-matching events are consumed here, so a later wait cannot see them.
        const bool match = XFetchName(display_, event.xmap.window, &name) && name && title == name;
        if (name)
            XFree(name);
        if (match)
            return appearance{event.xmap.window, at};
    }
    return std::nullopt;
}

bool xvfb_screen::wait_for_unmapped(unsigned long window, int deadline_ms)
{
    const instant deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    XEvent event;
    while (next_event(&event, deadline)) {
        // Destruction counts as well, since a destroyed window may send no unmap to wait for.
        if ((event.type == UnmapNotify && event.xunmap.window == window)
            || (event.type == DestroyNotify && event.xdestroywindow.window == window))
            return true;
    }
    return false;
}

void xvfb_screen::ask_to_close(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The WM_PROTOCOLS message carrying WM_DELETE_WINDOW is what the window's owner receives when
    // a window manager asks to close it.
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

} // namespace kestra::test
