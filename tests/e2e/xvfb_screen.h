#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <chrono>
#include <optional>

typedef struct _XDisplay Display;

namespace kestra::test {

// A virtual X screen of the test's own, without a window manager, and a connection to it that
// sees every top-level window come on the screen or leave it the moment the server does it.
class xvfb_screen {
public:
    using instant = std::chrono::steady_clock::time_point;

    xvfb_screen();
    // The connection the screen is watched through, for a test's own requests.
    Display* display() const { return display_; }
    ~xvfb_screen();
    xvfb_screen(const xvfb_screen&) = delete;
    xvfb_screen& operator=(const xvfb_screen&) = delete;

    bool ok() const { return display_ != nullptr; }
    // ":N", for the DISPLAY of the programs shown on it.
    QString name() const { return name_; }

    struct appearance {
        unsigned long window;
        instant at;
    };
    // Waits until a top-level window with this title is mapped; when it is seen.
    std::optional<appearance> wait_for_mapped(const QByteArray& title, int deadline_ms);
    // Waits until this window is unmapped (or gone).
    bool wait_for_unmapped(unsigned long window, int deadline_ms);
    // What the close button of a window manager would do: the window's own client is asked.
    void ask_to_close(unsigned long window);

private:
    // The next structure event of the root's children, or none at the deadline.
    bool next_event(void* event, instant deadline);

    QProcess server_;
    QString name_;
    Display* display_ = nullptr;
};

} // namespace kestra::test
