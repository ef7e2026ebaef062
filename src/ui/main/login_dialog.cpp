/*
 * Asks for a user and a password and checks them through access_control, which answers later
 * through a callback. submit locks the fields while the check runs. answered unlocks them, clears
 * the password, and then shows the refusal, says that the role is still not enough, or accepts.
 * ask_login skips the dialog when the action is already allowed, and checks the right again
 * afterwards.
 */
#include "ui/main/login_dialog.h"
#include "access/access_control.h"
#include "ui/main/window_modal.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra {

login_dialog::login_dialog(access_control& access, std::optional<action> needed, QWidget* parent)
    : QDialog(parent), access_(access), needed_(needed)
{
    setObjectName(QStringLiteral("login_dialog"));
    setWindowTitle(QStringLiteral("Log in"));
    // With a needed action, the text says which login it takes; otherwise a general prompt.
    reason_ = new QLabel(needed ? login_needed_text(*needed) : QStringLiteral("Log in to change the station."), this);
    reason_->setObjectName(QStringLiteral("login_reason"));
    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("login_user"));
    // The current user is filled in. In that case the focus starts in the password field.
    if (access.logged_in())
        user_->setText(access.logged_in()->user);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("login_password"));
    password_->setEchoMode(QLineEdit::Password);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("login_state"));
    state_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("login_ok"));
    ok_->setText(QStringLiteral("Log in"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("login_cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &login_dialog::submit);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User"), user_);
    form->addRow(QStringLiteral("Password"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reason_);
    layout->addLayout(form);
    layout->addWidget(state_);
    layout->addWidget(buttons);
    if (!user_->text().isEmpty())
        password_->setFocus();
    setMinimumWidth(360);
}

void login_dialog::set_checking(bool on)
{
    checking_ = on;
    user_->setEnabled(!on);
    password_->setEnabled(!on);
    ok_->setEnabled(!on);
    if (on)
        state_->setText(QStringLiteral("Checking the password…"));
}

void login_dialog::submit()
{
    // Ignored while a check runs or with no user name, so a second check never starts on top of
    // the first.
    if (checking_ || user_->text().isEmpty())
        return;
    set_checking(true);
    // The QPointer guards the callback: if the dialog is gone when the answer comes, the answer is
    // dropped.
    QPointer<login_dialog> self(this);
    access_.log_in(user_->text(), password_->text(), [self](const login_result& result) {
        if (self)
            self->answered(result);
    });
}

void login_dialog::answered(const login_result& result)
{
    set_checking(false);
    password_->clear();
    // A refused login leaves the dialog open with the access control's message.
    if (!result.accepted()) {
        state_->setText(result.message);
        return;
    }
    // A valid login without the needed right also stays open, with a text such as "<user> is
    // <role>." followed by the login the action needs.
    if (needed_ && !access_.may(*needed_)) {
        state_->setText(QStringLiteral("%1 is %2. %3").arg(result.user, role_with_article(result.role), login_needed_text(*needed_)));
        return;
    }
    accept();
}

bool ask_login(access_control& access, std::optional<action> needed, QWidget* parent)
{
    if (needed && access.may(*needed))
        return true;
    login_dialog dialog(access, needed, parent);
    const bool accepted = exec_window_modal(dialog) == QDialog::Accepted;
    // Acceptance alone is not enough: the right is checked again. Without a needed action, any
    // accepted login returns true.
    return accepted && (!needed || access.may(*needed));
}

} // namespace kestra
