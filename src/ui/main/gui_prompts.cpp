/*
 * Implements the operator prompts with Qt dialogs. Messages open as plain-text message boxes that
 * delete themselves when closed and return at once. The protected stop and the inhibit restart run
 * window-modal and return the operator's answer.
 */
#include "ui/main/gui_prompts.h"
#include "access/access_control.h"
#include "config/password.h"
#include "ui/main/login_dialog.h"
#include "ui/config/stop_logging_dialog.h"
#include "ui/main/inhibit_restart_dialog.h"
#include "ui/main/window_modal.h"
#include <QMessageBox>

namespace kestra {

namespace {
QMessageBox::Icon qt_icon(prompt_icon icon)
{
    switch (icon) {
    case prompt_icon::information: return QMessageBox::Information;
    case prompt_icon::question: return QMessageBox::Question;
    case prompt_icon::warning: return QMessageBox::Warning;
    case prompt_icon::critical: return QMessageBox::Critical;
    case prompt_icon::none: break;
    }
    // prompt_icon::none, and any value not listed, gives no icon.
    return QMessageBox::NoIcon;
}
} // namespace

void gui_prompts::show_message(prompt_icon icon, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(qt_icon(icon), title, text, QMessageBox::Ok, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool gui_prompts::ask_protected_stop()
{
    // With user accounts, a user without the stop right goes to the login, and a successful login
    // answers yes with no further question. A user who already has the right only confirms, with
    // No as the default.
    if (access_ && access_->accounts()) {
        if (!access_->may(action::stop_logging))
            return ask_login(*access_, action::stop_logging, parent_);
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(message_title),
                        QStringLiteral("Stop logging? (logged in: %1)").arg(access_->logged_in()->user), QMessageBox::Yes | QMessageBox::No,
                        parent_);
        box.setDefaultButton(QMessageBox::No);
        return exec_window_modal(box) == QMessageBox::Yes;
    }
    // Without accounts, the stop dialog decides through stop_logic_. Without stop logic, the stop
    // is refused.
    if (!stop_logic_)
        return false;
    stop_logging_dialog dialog(*stop_logic_, parent_);
    exec_window_modal(dialog);
    return stop_logic_->GetStatus();
}

// The slot is not used: the system text alone names the panel.
bool gui_prompts::ask_inhibit_restart(int, const QString& system) { return inhibit_restart_dialog::ask(system, parent_); }

} // namespace kestra
