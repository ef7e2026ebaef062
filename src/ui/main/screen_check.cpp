#include "ui/main/screen_check.h"
#include <QMessageBox>

namespace kestra {

bool screen_large_enough(QSize screen) { return screen.width() >= 1272 && screen.height() >= 937; }

QString screen_warning_text(QSize screen)
{
    return QStringLiteral("Resolution is actual ") + QString::number(screen.width()) + QStringLiteral(" x ")
        + QString::number(screen.height()) + QStringLiteral("dots\nScreen does not fulfil the minimum requirements !\n\n"
                                                             "It must have at least 1280 x 1024 dots !");
}

bool screen_check(QSize screen, QWidget* parent)
{
    if (screen_large_enough(screen))
        return true;
    QMessageBox box(QMessageBox::Information, QStringLiteral("WARNING !"), screen_warning_text(screen),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

} // namespace kestra
