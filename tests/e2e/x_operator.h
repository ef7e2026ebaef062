#pragma once
#include "xvfb_screen.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestra::test {

// An operator at a test's own X screen, through xdotool: finds windows by title, types into
// them and clicks.
class x_operator {
public:
    // wait_until polls a condition up to a deadline (the fixture's own, which fails at once
    // when the station ended).
    x_operator(const xvfb_screen& screen, std::function<bool(const std::function<bool()>&)> wait_until)
        : screen_(screen), wait_until_(std::move(wait_until))
    {
    }
    QByteArray xdotool(const QStringList& arguments) const;
    // The first visible window whose title matches, once there is one; empty at the deadline.
    QString find_window(const QString& title) const;
    // Gives a window the keyboard, as a click on it would, and types into it.
    void type_into(const QString& window, const QStringList& keys) const;
    // Types text as it stands into the window that has the keyboard.
    void type_text(const QString& text) const;
    // The titles of the windows on the screen, for a failure's message.
    QByteArray visible_titles() const;

private:
    const xvfb_screen& screen_;
    std::function<bool(const std::function<bool()>&)> wait_until_;
};

} // namespace kestra::test
