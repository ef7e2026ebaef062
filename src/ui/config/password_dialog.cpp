/*
 * Shows three masked password fields and leaves every decision to password_change. Each edit of
 * the old password re-asks old_password_ok and enables or disables OK with the answer. Edits of
 * the two new-password fields do not change the button. ok() hands all three texts to apply. It
 * closes the dialog only on a successful write; on every other result the dialog stays open.
 */
#include "ui/config/password_dialog.h"
#include "config/ini_store.h"
#include "config/password.h"
#include "platform/operator_prompts.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra {

password_dialog::password_dialog(const password_change& logic, operator_prompts& prompts, QWidget* parent)
    : QDialog(parent), logic_(logic), prompts_(prompts)
{
    setObjectName(QStringLiteral("frmpwd"));
    setWindowTitle(QStringLiteral("Setup Password"));
    auto* frame = new QGroupBox(QStringLiteral("Change password"), this);
    auto field = [frame](const char* name) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        // Each password is limited to the longest value the settings store takes.
        e->setMaxLength(ini_store::max_value_length);
        return e;
    };
    old_password_ = field("oldpasswd");
    new_password_ = field("newpasswd");
    repeated_password_ = field("newpasswd2");
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Enter old password"), old_password_);
    form->addRow(QStringLiteral("Enter new password"), new_password_);
    form->addRow(QStringLiteral("Confirm new password"), repeated_password_);

    ok_button_ = new QPushButton(QStringLiteral("OK"), this);
    ok_button_->setObjectName(QStringLiteral("CmdOK"));
    ok_button_->setEnabled(false);
    auto* CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    // Only the old-password field drives the button; the new-password fields are checked later, in
    // apply.
    connect(old_password_, &QLineEdit::textChanged, this, [this](const QString& t) { ok_button_->setEnabled(logic_.old_password_ok(t)); });
    connect(ok_button_, &QPushButton::clicked, this, &password_dialog::ok);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_button_);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // The old password may be empty (no password yet): OK is then enabled at once.
    ok_button_->setEnabled(logic_.old_password_ok(QString()));
}

void password_dialog::ok()
{
    // apply decides among the four results; this dialog only reacts to them.
    switch (logic_.apply(old_password_->text(), new_password_->text(), repeated_password_->text())) {
    case password_change_result::written:
        // Closes the dialog with Accepted; the new password is already written.
        accept();
        return;
    case password_change_result::new_passwords_differ:
        // The dialog stays open with all three fields as typed, so the operator can retype the new
        // password.
        prompts_.show_message(prompt_icon::critical, QString::fromLatin1(message_title), QString::fromLatin1(password_mismatch_text));
        return;
    case password_change_result::write_failed:
        // The dialog stays open: the operator may free the file and press OK again.
        prompts_.show_message(prompt_icon::critical, QString::fromLatin1(message_title),
                              QStringLiteral("The new password could not be stored: the settings file %1 cannot be written. "
                                             "The old password stays in force.")
                                  .arg(logic_.settings_file()));
        return;
    case password_change_result::old_password_wrong:
        // No message for a wrong old password; the dialog simply stays open.
        return;
    }
}

} // namespace kestra
