/*
 * Shows the password-guarded stop of data logging, with a protected_stop object making every
 * decision. The dialog starts that object, asks it on each keystroke whether Stop may be enabled,
 * passes it the typed text on Stop and tells it when logging goes on. The dialog result says
 * whether the stop took effect.
 */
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
    password_field_ = new QLineEdit(this);
    password_field_->setObjectName(QStringLiteral("TextPassword"));
    password_field_->setEchoMode(QLineEdit::Password);
    auto* CmdContinue = new QPushButton(QStringLiteral("Continue Logging"), this);
    CmdContinue->setObjectName(QStringLiteral("CmdContinue"));
    // Continue is the default button, so Enter in the password field keeps logging rather than
    // stopping it.
    CmdContinue->setDefault(true);
    stop_button_ = new QPushButton(QStringLiteral("Stop Logging"), this);
    stop_button_->setObjectName(QStringLiteral("CmdStop"));
    stop_button_->setEnabled(logic_.stop_enabled(QString()));

    connect(password_field_, &QLineEdit::textChanged, this, [this](const QString& t) { stop_button_->setEnabled(logic_.stop_enabled(t)); });
    connect(stop_button_, &QPushButton::clicked, this, [this] {
        logic_.stop(password_field_->text());
        // Accepted only if the logic reports that the stop took effect. A refused stop ends the
        // dialog as Rejected through done, which does not pass through reject, so continue_logging
        // is not called.
        done(logic_.GetStatus() ? Accepted : Rejected);
    });
    connect(CmdContinue, &QPushButton::clicked, this, &stop_logging_dialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(new QLabel(QStringLiteral("Password"), this));
    top->addWidget(password_field_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdContinue);
    buttons->addWidget(stop_button_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void stop_logging_dialog::reject()
{
    // Escape and the window's close button also end here, so they too tell the logic that logging
    // goes on.
    logic_.continue_logging();
    QDialog::reject();
}

} // namespace kestra
