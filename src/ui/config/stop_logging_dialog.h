#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kestra {

class protected_stop;

// "stop data logging": the protected stop. "Stop Logging" is enabled exactly while the typed
// text is the station password.
class stop_logging_dialog : public QDialog {
    Q_OBJECT
public:
    explicit stop_logging_dialog(protected_stop& logic, QWidget* parent = nullptr);

protected:
    void reject() override;

private:
    protected_stop& logic_;
    QLineEdit* password_field_;
    QPushButton* stop_button_;
};

} // namespace kestra
