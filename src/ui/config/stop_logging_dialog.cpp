#include "ui/config/stop_logging_dialog.h"
#include "config/password.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kestra {

stop_logging_dialog::stop_logging_dialog(protected_stop& logic, QWidget* parent) : QDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("FrmAbort"));
    setWindowTitle(QStringLiteral("stop data logging"));
    logic_.begin();

    auto* Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    TextPassword_ = new QLineEdit(this);
    TextPassword_->setObjectName(QStringLiteral("TextPassword"));
    TextPassword_->setEchoMode(QLineEdit::Password);
    auto* CmdContinue = new QPushButton(QStringLiteral("Continue Logging"), this);
    CmdContinue->setObjectName(QStringLiteral("CmdContinue"));
    CmdContinue->setDefault(true);
    CmdStop_ = new QPushButton(QStringLiteral("Stop Logging"), this);
    CmdStop_->setObjectName(QStringLiteral("CmdStop"));
    CmdStop_->setEnabled(logic_.stop_enabled(QString()));

    connect(TextPassword_, &QLineEdit::textChanged, this, [this](const QString& t) { CmdStop_->setEnabled(logic_.stop_enabled(t)); });
    connect(CmdStop_, &QPushButton::clicked, this, [this] {
        logic_.stop(TextPassword_->text());
        done(logic_.GetStatus() ? Accepted : Rejected);
    });
    connect(CmdContinue, &QPushButton::clicked, this, &stop_logging_dialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(new QLabel(QStringLiteral("Password"), this));
    top->addWidget(TextPassword_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdContinue);
    buttons->addWidget(CmdStop_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void stop_logging_dialog::reject()
{
    logic_.continue_logging();
    QDialog::reject();
}

} // namespace kestra
