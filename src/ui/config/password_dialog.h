#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kestra {

class ini_store;
class operator_prompts;
class password_change;

// "Setup Password": OK is enabled while the old password matches the settings file; the new
// password must be typed twice alike.
class password_dialog : public QDialog {
    Q_OBJECT
public:
    password_dialog(const password_change& logic, operator_prompts& prompts, QWidget* parent = nullptr);

private:
    void ok();

    const password_change& logic_;
    operator_prompts& prompts_;
    QLineEdit* old_password_;
    QLineEdit* new_password_;
    QLineEdit* repeated_password_;
    QPushButton* ok_button_;
};

} // namespace kestra
