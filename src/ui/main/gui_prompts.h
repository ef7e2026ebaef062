#pragma once
#include "platform/operator_prompts.h"
#include <QPointer>
#include <QWidget>

namespace kestra {

class access_control;
class protected_stop;

// Messages as message boxes that do not block (the core may raise one inside a serial or timer
// handler); the protected stop and the inhibit restart as modal dialogs (stop_logging_dialog,
// inhibit_restart_dialog), since only the operator's own actions ask them.
class gui_prompts final : public operator_prompts {
public:
    // The stop logic belongs to the station, which needs these prompts to be built: both are
    // handed over once the station exists.
    void set_stop_logic(protected_stop* stop_logic) { stop_logic_ = stop_logic; }
    void set_parent(QWidget* parent) { parent_ = parent; }
    // With user accounts, the stop asks for a login of a role that may stop instead of the
    // station password.
    void set_access(access_control* access) { access_ = access; }

    void show_message(prompt_icon icon, const QString& title, const QString& text) override;
    bool ask_protected_stop() override;
    bool ask_inhibit_restart(int slot, const QString& system) override;

private:
    protected_stop* stop_logic_ = nullptr;
    access_control* access_ = nullptr;
    QPointer<QWidget> parent_;
};

} // namespace kestra
