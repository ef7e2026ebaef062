#pragma once
#include "access/roles.h"
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestra {

class access_control;
struct login_result;

// The station's login: name and password, checked on the access worker while the dialog says
// it is checking and the station goes on logging. With an action it says which role that needs
// and is accepted only for a user who may do it.
class login_dialog final : public QDialog {
    Q_OBJECT
public:
    login_dialog(access_control& access, std::optional<action> needed, QWidget* parent = nullptr);

    // OK pressed (tests call it with the fields filled).
    void submit();
    bool checking() const { return checking_; }

private:
    void answered(const login_result& result);
    void set_checking(bool on);

    access_control& access_;
    std::optional<action> needed_;
    QLabel* reason_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool checking_ = false;
};

// Asks for a login when the person at the screen may not do needed now (nothing when they may);
// without an action, asks for any login. True when they may afterwards.
bool ask_login(access_control& access, std::optional<action> needed, QWidget* parent);

} // namespace kestra
