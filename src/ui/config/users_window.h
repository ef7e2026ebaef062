#pragma once
#include "access/roles.h"
#include <QDialog>
#include <functional>

class QLabel;
class QTableWidget;

namespace kestra {

class access_control;
struct admin_result;
class user_admin;

// The administrator's view of the users file: who may log in with which role, and the account
// commands of the command line (add, password, disable, enable, remove, end every browser
// session). Each change runs on the access worker; the list shows the file as read back.
class users_window final : public QDialog {
    Q_OBJECT
public:
    explicit users_window(access_control& access, QWidget* parent = nullptr);

    // The commands behind the buttons, for the buttons and for tests.
    void add_user(const QString& name, role r, const QString& password);
    void set_password(const QString& name, const QString& password);
    void set_disabled(const QString& name, bool disabled);
    void remove_user(const QString& name);
    void end_web_sessions();

    QTableWidget& table() { return *table_; }
    // The last command's answer.
    QString result_text() const;

private:
    void refill();
    void run(const std::function<admin_result(user_admin&)>& command);
    QString selected_name() const;
    void add_clicked();
    void password_clicked();

    access_control& access_;
    QTableWidget* table_ = nullptr;
    QLabel* result_ = nullptr;
};

} // namespace kestra
