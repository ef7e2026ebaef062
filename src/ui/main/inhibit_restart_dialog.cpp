#include "ui/main/inhibit_restart_dialog.h"
#include "ui/main/window_modal.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra {

inhibit_restart_dialog::inhibit_restart_dialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmResetInhTime"));
    setWindowTitle(QStringLiteral("Alarm Inhibit Time"));
    auto* Label1 = new QLabel(QStringLiteral("Restart Alarm Inhibit Time"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* CmdDo = new QPushButton(QStringLiteral("Restart"), this);
    CmdDo->setObjectName(QStringLiteral("CmdDo"));
    auto* CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setDefault(true);
    connect(CmdDo, &QPushButton::clicked, this, &QDialog::accept);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdDo);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
}

bool inhibit_restart_dialog::ask(QWidget* parent)
{
    inhibit_restart_dialog dialog(parent);
    return exec_window_modal(dialog) == QDialog::Accepted;
}

} // namespace kestra
