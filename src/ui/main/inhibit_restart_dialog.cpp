/*
 * Builds the confirmation for restarting an alarm inhibit time: the panel's system name on top,
 * the question below it, then Restart and Cancel. ask creates the dialog on the stack, runs it
 * window-modal and reports whether Restart was pressed.
 */
#include "ui/main/inhibit_restart_dialog.h"
#include "ui/main/window_modal.h"
#include "ui/widgets/plain_label.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra {

inhibit_restart_dialog::inhibit_restart_dialog(const QString& system, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmResetInhTime"));
    setWindowTitle(QStringLiteral("Alarm Inhibit Time"));
    auto* Label1 = new QLabel(QStringLiteral("Restart Alarm Inhibit Time"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Six panels look alike: the question says which Evaluator gets the command.
    QLabel* system_label = ui::plain_label(system, QStringLiteral("system"), this);
    auto* CmdDo = new QPushButton(QStringLiteral("Restart"), this);
    CmdDo->setObjectName(QStringLiteral("CmdDo"));
    auto* CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    // Cancel is the default button, so pressing Enter without choosing refuses the restart.
    CmdCancel->setDefault(true);
    connect(CmdDo, &QPushButton::clicked, this, &QDialog::accept);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdDo);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(system_label);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
}

bool inhibit_restart_dialog::ask(const QString& system, QWidget* parent)
{
    inhibit_restart_dialog dialog(system, parent);
    // Cancel, Escape and the close box all reject, which gives false.
    return exec_window_modal(dialog) == QDialog::Accepted;
}

} // namespace kestra
