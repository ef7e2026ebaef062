#include "ui/main/window_modal.h"
#include <QDialog>
#include <QFileDialog>

namespace kestra {

int exec_window_modal(QDialog& dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

QString choose_directory_window_modal(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QString(), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // A desktop's own chooser is a window Qt cannot keep modal to the setup alone.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (exec_window_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace kestra
