/*
 * Compares the screen size with the window's minimum. When the screen is too small, it logs the
 * warning and shows it without blocking, and the warning's Cancel button closes the window.
 */
#include "ui/main/screen_check.h"
#include "platform/trace.h"
#include <QMessageBox>

namespace kestra {

bool screen_large_enough(QSize screen) { return screen.width() >= 1272 && screen.height() >= 937; }

QString screen_warning_text(QSize screen)
{
    return QStringLiteral("Resolution is actual ") + QString::number(screen.width()) + QStringLiteral(" x ")
        + QString::number(screen.height()) + QStringLiteral("dots\nScreen does not fulfil the minimum requirements !\n\n"
                                                             "It must have at least 1280 x 1024 dots !");
}

QMessageBox* show_screen_warning(QSize screen, QWidget* window)
{
    if (screen_large_enough(screen))
        return nullptr;
    // The trace gets the same text as the box, on one line, with each newline turned into a space.
    trace_line(screen_warning_text(screen).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("WARNING !"), screen_warning_text(screen),
                                QMessageBox::Ok | QMessageBox::Cancel, window);
    box->setObjectName(QStringLiteral("screen_warning"));
    box->setWindowModality(Qt::NonModal);
    // WA_DeleteOnClose frees the box once it is closed, so a caller must not use the returned
    // pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished fires for either button, but only Cancel calls close on window. Using window as the
    // context object ties the connection to the window's lifetime.
    QObject::connect(box, &QMessageBox::finished, window, [box, window] {
        if (box->clickedButton() == box->button(QMessageBox::Cancel))
            window->close();
    });
    box->show();
    return box;
}

} // namespace kestra
