#pragma once
#include <QDialog>

namespace kestra {

// "Alarm Inhibit Time": confirms the restart of an Evaluator's alarm inhibit time.
class inhibit_restart_dialog : public QDialog {
    Q_OBJECT
public:
    explicit inhibit_restart_dialog(QWidget* parent = nullptr);
    // Shows the dialog modally; true when "Restart" was pressed.
    static bool ask(QWidget* parent);
};

} // namespace kestra
