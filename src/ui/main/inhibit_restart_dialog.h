#pragma once
#include <QDialog>

namespace kestra {

// "Alarm Inhibit Time": confirms the restart of an Evaluator's alarm inhibit time.
class inhibit_restart_dialog : public QDialog {
    Q_OBJECT
public:
    // system: the panel's system as the operator knows it ("Sensor 2: Engine 2").
    explicit inhibit_restart_dialog(const QString& system, QWidget* parent = nullptr);
    // Shows the dialog modally; true when "Restart" was pressed.
    static bool ask(const QString& system, QWidget* parent);
};

} // namespace kestra
