/*
 * Shows the accounts of the users table in a read-only grid and turns its buttons into account
 * commands. run wraps each command into a function over user_admin, which
 * access_control::change_users applies to the users table along with the acting user's name. The
 * answer text lands in the result label, and refill rebuilds the grid whenever access_control
 * reports users_changed. A small account_form dialog collects the name, the role and the password
 * typed twice for Add and Password, and a mismatch stops there without any command. The window
 * hides itself when the logged-in role loses manage_users.
 */
#include "ui/config/users_window.h"
#include "access/access_control.h"
#include "access/user_admin.h"
#include "ui/main/window_modal.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestra {

namespace {

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Name and role (for a new user) and the password twice.
class account_form final : public QDialog {
public:
    // With new_user false only the two password rows exist and name_ and role_ stay null, which
    // name() and role() turn into an empty name and role 0.
    account_form(const QString& title, bool new_user, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("account_form"));
        setWindowTitle(title);
        auto* form = new QFormLayout;
        if (new_user) {
            name_ = new QLineEdit(this);
            name_->setObjectName(QStringLiteral("account_name"));
            role_ = new QComboBox(this);
            role_->setObjectName(QStringLiteral("account_role"));
            // The combo index is the enum value, so role() can cast currentIndex back; roles must
            // stay numbered 0 to role_count - 1 in this order.
            for (int r = 0; r < role_count; ++r)
                role_->addItem(role_name(static_cast<kestra::role>(r)));
            form->addRow(QStringLiteral("Name"), name_);
            form->addRow(QStringLiteral("Role"), role_);
        }
        password_ = new QLineEdit(this);
        password_->setObjectName(QStringLiteral("account_password"));
        password_->setEchoMode(QLineEdit::Password);
        again_ = new QLineEdit(this);
        again_->setObjectName(QStringLiteral("account_again"));
        again_->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Password"), password_);
        form->addRow(QStringLiteral("Again"), again_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }
    QString name() const { return name_ ? name_->text().trimmed() : QString(); }
    kestra::role role() const { return static_cast<kestra::role>(role_ ? role_->currentIndex() : 0); }
    QString password() const { return password_->text(); }
    // Compares the raw texts only, so two empty fields count as equal. Any length rule is left to
    // user_admin, which receives min_password_length in run.
    bool same() const { return password_->text() == again_->text(); }

private:
    QLineEdit* name_ = nullptr;
    QComboBox* role_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* again_ = nullptr;
};

} // namespace

users_window::users_window(access_control& access, QWidget* parent) : QDialog(parent), access_(access)
{
    setObjectName(QStringLiteral("users_window"));
    setWindowTitle(QStringLiteral("Users"));
    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName(QStringLiteral("users_table"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Role"), QStringLiteral("State"),
                                       QStringLiteral("Created (UTC)"), QStringLiteral("Changed (UTC)")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("users_result"));
    result_->setWordWrap(true);
    auto* add = button(QStringLiteral("Add..."), QStringLiteral("users_add"), this);
    auto* passwd = button(QStringLiteral("Password..."), QStringLiteral("users_passwd"), this);
    auto* disable = button(QStringLiteral("Disable"), QStringLiteral("users_disable"), this);
    auto* enable = button(QStringLiteral("Enable"), QStringLiteral("users_enable"), this);
    auto* remove = button(QStringLiteral("Remove"), QStringLiteral("users_remove"), this);
    auto* sessions = button(QStringLiteral("End all browser sessions"), QStringLiteral("users_end_sessions"), this);
    connect(add, &QPushButton::clicked, this, &users_window::add_clicked);
    connect(passwd, &QPushButton::clicked, this, &users_window::password_clicked);
    connect(disable, &QPushButton::clicked, this, [this] { set_disabled(selected_name(), true); });
    connect(enable, &QPushButton::clicked, this, [this] { set_disabled(selected_name(), false); });
    connect(remove, &QPushButton::clicked, this, [this] { remove_user(selected_name()); });
    connect(sessions, &QPushButton::clicked, this, &users_window::end_web_sessions);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, passwd, disable, enable, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(sessions);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    layout->addWidget(result_);
    resize(720, 360);
    // The grid is redrawn from this signal and the first fill below, not after each command, so it
    // shows the table as access_control reports it.
    connect(&access_, &access_control::users_changed, this, &users_window::refill);
    // A window of the administrator's: it goes when their login does.
    connect(&access_, &access_control::login_changed, this, [this] {
        if (!access_.may(action::manage_users))
            hide();
    });
    refill();
}

void users_window::refill()
{
    const std::vector<user_account>& users = access_.table().users;
    table_->setRowCount(static_cast<int>(users.size()));
    for (int r = 0; r < static_cast<int>(users.size()); ++r) {
        const user_account& u = users[static_cast<size_t>(r)];
        // Disabled wins over must_change: a disabled account that must also change its password
        // shows just "disabled".
        const QString state = u.disabled ? QStringLiteral("disabled") : u.must_change ? QStringLiteral("must change password") : QStringLiteral("enabled");
        const QStringList cells{u.name, role_name(u.role), state, u.created, u.changed};
        for (int c = 0; c < cells.size(); ++c)
            table_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    table_->resizeColumnsToContents();
}

QString users_window::selected_name() const
{
    const int row = table_->currentRow();
    // Empty when nothing is selected; the disable, enable, remove and password commands treat an
    // empty name as no selection and do nothing.
    return row >= 0 && table_->item(row, 0) ? table_->item(row, 0)->text() : QString();
}

QString users_window::result_text() const { return result_->text(); }

void users_window::run(const std::function<admin_result(user_admin&)>& command)
{
    // Changes made from the station screen itself, with no one logged in, are attributed to this
    // fixed text instead of a user name.
    const QString by = access_.logged_in() ? access_.logged_in()->user : QStringLiteral("the station screen");
    const int min_length = access_.settings().min_password_length;
    result_->setText(QStringLiteral("Working…"));
    QPointer<users_window> self(this);
    // The command is copied into the lambda because the caller's std::function may be gone when
    // the change is applied. The timestamp is taken when the change is applied, not when the
    // button was pressed.
    access_.change_users(
        by,
        [command, min_length](users_table& t) {
            user_admin admin(t, min_length, QDateTime::currentDateTimeUtc());
            return command(admin);
        },
        [self](const admin_result& r) {
            // The QPointer becomes null if the window is destroyed before the answer arrives, so a
            // late answer is dropped instead of touching a deleted label.
            if (self)
                self->result_->setText(r.message);
        });
}

void users_window::add_user(const QString& name, role r, const QString& password)
{
    run([name, r, password](user_admin& a) { return a.add(name, r, password); });
}

void users_window::set_password(const QString& name, const QString& password)
{
    run([name, password](user_admin& a) { return a.set_password(name, password); });
}

void users_window::set_disabled(const QString& name, bool disabled)
{
    // No name means no selected row: nothing runs and the result label keeps its text.
    if (!name.isEmpty())
        run([name, disabled](user_admin& a) { return a.set_disabled(name, disabled); });
}

void users_window::remove_user(const QString& name)
{
    if (!name.isEmpty())
        run([name](user_admin& a) { return a.remove(name); });
}

void users_window::end_web_sessions()
{
    run([](user_admin& a) { return a.end_web_sessions(); });
}

void users_window::add_clicked()
{
    account_form form(QStringLiteral("Add a user"), true, this);
    // Cancel leaves the users and the result label untouched.
    if (exec_window_modal(form) != QDialog::Accepted)
        return;
    // A mismatch is reported here and never reaches user_admin.
    if (!form.same()) {
        result_->setText(QStringLiteral("The two passwords differ; nothing changed."));
        return;
    }
    // The form has already trimmed the name; neither an empty name nor the role is checked here.
    add_user(form.name(), form.role(), form.password());
}

void users_window::password_clicked()
{
    const QString name = selected_name();
    if (name.isEmpty())
        return;
    account_form form(QStringLiteral("New password for ") + name, false, this);
    if (exec_window_modal(form) != QDialog::Accepted)
        return;
    if (!form.same()) {
        result_->setText(QStringLiteral("The two passwords differ; nothing changed."));
        return;
    }
    set_password(name, form.password());
}

} // namespace kestra
