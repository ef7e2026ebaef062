/*
 * Builds the Modbus TCP setup window as a view over modbus_gateway. Every edit, check box, button
 * and menu action forwards straight to the gateway, which owns the typed texts, the settings and
 * the register viewer. The window changes its own widgets only in answer to the gateway: the
 * status signal drives show_status, setup_changed drives mirror, and the viewer's text_changed
 * updates the 123 register boxes. The constructor calls show_status, fills the boxes and calls
 * mirror once, so the window starts in step with the gateway. A close from the title bar is
 * refused; the close button hides the window instead.
 */
#include "ui/gateway/tcp_setup_window.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "config/typed_text_check.h"
#include "gateway/modbus_gateway.h"
#include "gateway/tcp_setup.h"
#include "platform/operator_prompts.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/typed_text_refusal.h"
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kestra {

namespace {

// Creates a named push button; the name is read as Latin-1 and the caption is used as given.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A field the operator types into: no longer than a settings value can be.
QLineEdit* line(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Capping the length at ini_store::max_value_length keeps a typed value within the length a
    // settings value may have.
    e->setMaxLength(ini_store::max_value_length);
    return e;
}

QLineEdit* line(const char* name, QWidget* parent) { return line(QString::fromLatin1(name), parent); }

// The manual register grid has 11 columns, so its 123 boxes fill 11 full rows and a twelfth row of
// 2.
constexpr int boxes_per_row = 11;

} // namespace

tcp_setup_window::tcp_setup_window(modbus_gateway& gateway, operator_prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), gateway_(gateway), prompts_(prompts)
{
    setObjectName(QStringLiteral("FrmSetupTCP"));
    setWindowTitle(QStringLiteral("Setup data transmission over Modbus TCP/IP"));

    auto* connection_frame = new QGroupBox(QStringLiteral("TCP IP parameters"), this);
    connection_frame->setObjectName(QStringLiteral("IP_frame"));
    address_field_ = line("Txt_IPadr", connection_frame);
    port_field_ = line("Txt_IPport", connection_frame);
    register_base_field_ = line("Txt_regbase", connection_frame);
    // Shown, never typed: a long status text stays whole.
    status_field_ = new QLineEdit(connection_frame);
    status_field_->setObjectName(QStringLiteral("Text5"));
    status_field_->setReadOnly(true);
    status_field_->setAutoFillBackground(true);
    const char* check_captions[] = {"Enable automatic TCP IP connection", "Enable linear data over  TCP IP",
                                    "Enable differential data over TCP IP", "Enable system status over TCP IP"};
    // The boxes are made in order: automatic connection, linear data, differential data, system
    // status. mirror reads the settings back into the same indexes.
    for (int k = 0; k < 4; ++k) {
        checks_[static_cast<size_t>(k)] = new QCheckBox(QString::fromLatin1(check_captions[k]), connection_frame);
        checks_[static_cast<size_t>(k)]->setObjectName(QStringLiteral("Check%1").arg(k + 1));
    }
    // clicked fires only on operator clicks, not on the setChecked calls in mirror, so mirroring
    // never feeds back into the gateway.
    connect(checks_[0], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_auto_connect(on); });
    connect(checks_[1], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_linear_enabled(on); });
    connect(checks_[2], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_polar_enabled(on); });
    connect(checks_[3], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_status_enabled(on); });

    auto* save_button = button(QStringLiteral("Save parameters"), "Cmd_save", connection_frame);
    auto* Connect = button(QStringLiteral("Connect"), "Connect", connection_frame);
    auto* disconnect_button = button(QStringLiteral("Disconnect"), "cmd_discon", connection_frame);
    auto* close_button = button(QStringLiteral("close"), "Cmd_close", this);
    // Save is refused as a whole when any typed text cannot be stored. Otherwise the gateway
    // writes its parameters, and a non-empty return describes the failure.
    connect(save_button, &QPushButton::clicked, this, [this] {
        if (typed_texts_refused())
            return;
        const QString failure = gateway_.save_parameters();
        if (!failure.isEmpty())
            prompts_.show_message(prompt_icon::critical, QString::fromLatin1(message_title),
                                  settings_not_saved_text(gateway_.settings_file(), failure));
    });
    connect(Connect, &QPushButton::clicked, this, [this] { gateway_.connect_command(); });
    connect(disconnect_button, &QPushButton::clicked, this, [this] { gateway_.disconnect_command(); });
    // hide() does not raise a close event, so the refusal in closeEvent is not shown for this
    // button.
    connect(close_button, &QPushButton::clicked, this, &QWidget::hide);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Target IP address"), address_field_);
    form->addRow(QStringLiteral("Target IP port"), port_field_);
    form->addRow(QStringLiteral("Register base address  0 - 62300"), register_base_field_);
    form->addRow(QStringLiteral("Status"), status_field_);
    auto* ip_layout = new QVBoxLayout(connection_frame);
    ip_layout->addLayout(form);
    for (QCheckBox* c : checks_)
        ip_layout->addWidget(c);
    auto* ip_buttons = new QHBoxLayout;
    ip_buttons->addWidget(save_button);
    ip_buttons->addWidget(Connect);
    ip_buttons->addWidget(disconnect_button);
    ip_layout->addLayout(ip_buttons);

    manual_area_ = new QGroupBox(this);
    manual_area_->setObjectName(QStringLiteral("IP_Test_Frame"));
    manual_base_field_ = line("Txt_sendbase", manual_area_);
    manual_count_field_ = line("Txt_regnumber", manual_area_);
    // Numbered like a table: a row starts at the register its caption names, a column adds its
    // offset to it.
    auto* boxes = new QGridLayout;
    boxes->setSpacing(1);
    for (int c = 0; c < boxes_per_row; ++c) {
        // The column headers +0 to +10 sit in row 0 from column 1 on, which leaves column 0 for
        // the row captions.
        auto* offset = new QLabel(QStringLiteral("+") + QString::number(c), manual_area_);
        offset->setAlignment(Qt::AlignCenter);
        boxes->addWidget(offset, 0, c + 1);
    }
    for (size_t r = 0; r < row_captions_.size(); ++r) {
        row_captions_[r] = new QLabel(manual_area_);
        row_captions_[r]->setObjectName(ui::indexed_name("register_row", static_cast<int>(r)));
        row_captions_[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        boxes->addWidget(row_captions_[r], static_cast<int>(r) + 1, 0);
    }
    // Box i goes to grid row i / 11 + 1 and column i % 11 + 1. Box 25 therefore lands in row 3,
    // column 4, below the +3 header.
    for (int i = 0; i < 123; ++i) {
        auto* e = line(ui::indexed_name("Text4", i), manual_area_);
        e->setFixedWidth(52);
        // textEdited fires only on typing, so text the viewer puts into a box with setText is not
        // sent back to it.
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) { gateway_.viewer().set_text(i, t); });
        register_boxes_[static_cast<size_t>(i)] = e;
        boxes->addWidget(e, i / boxes_per_row + 1, i % boxes_per_row + 1);
    }
    // The index is range-checked before use. setText is skipped when the box already shows the
    // text, so a box being typed into keeps its cursor.
    connect(&gateway_.viewer(), &register_viewer::text_changed, this, [this](int i, const QString& t) {
        if (i >= 0 && i < 123 && register_boxes_[static_cast<size_t>(i)]->text() != t)
            register_boxes_[static_cast<size_t>(i)]->setText(t);
    });
    auto* read_button = button(QStringLiteral("Read registers"), "Cmd_read_R", manual_area_);
    auto* write_button = button(QStringLiteral("Write Registers"), "Cmd_write_R", manual_area_);
    connect(read_button, &QPushButton::clicked, this, [this] { gateway_.manual_read(); });
    connect(write_button, &QPushButton::clicked, this, [this] { gateway_.manual_write(); });
    auto* test_form = new QHBoxLayout;
    test_form->addWidget(new QLabel(QStringLiteral("Start register"), manual_area_));
    test_form->addWidget(manual_base_field_);
    test_form->addWidget(new QLabel(QStringLiteral("number max.123"), manual_area_));
    test_form->addWidget(manual_count_field_);
    test_form->addWidget(read_button);
    test_form->addWidget(write_button);
    auto* test_layout = new QVBoxLayout(manual_area_);
    test_layout->addLayout(test_form);
    test_layout->addLayout(boxes);

    connection_image_ = new QLabel(this);
    connection_image_->setObjectName(QStringLiteral("Image_TCP"));
    // The icon is shown in place of the register area whenever the register view is off (see
    // mirror).
    connection_image_->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(128, 128));
    connection_image_->setAlignment(Qt::AlignCenter);

    // The typed texts go back to the gateway, which owns them.
    const std::pair<QLineEdit*, QString tcp_setup_fields::*> bound[] = {
        {address_field_, &tcp_setup_fields::Txt_IPadr}, {port_field_, &tcp_setup_fields::Txt_IPport},
        {register_base_field_, &tcp_setup_fields::Txt_regbase}, {manual_base_field_, &tcp_setup_fields::Txt_sendbase},
        {manual_count_field_, &tcp_setup_fields::Txt_regnumber}};
    // The member pointer is copied into m, because the lambda captures it by value rather than
    // naming the structured binding.
    for (const auto& [edit, member] : bound) {
        auto m = member;
        connect(edit, &QLineEdit::textEdited, this, [this, m](const QString& t) { gateway_.set_field(m, t); });
    }
    // Typing in the start field also renumbers the grid, besides storing the text in the gateway.
    connect(manual_base_field_, &QLineEdit::textEdited, this, &tcp_setup_window::number_registers);

    auto* bar = new QMenuBar(this);
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("TCP_view"));
    register_viewer_action_ = view->addAction(QStringLiteral("Register Content"));
    register_viewer_action_->setObjectName(QStringLiteral("Reg_content"));
    register_viewer_action_->setCheckable(true);
    // The gateway decides whether the view shows; mirror then sets the check mark from
    // register_view_shown.
    connect(register_viewer_action_, &QAction::triggered, this, [this] { gateway_.toggle_register_view(); });
    QAction* res_con = view->addAction(QStringLiteral("Reset connection"));
    res_con->setObjectName(QStringLiteral("res_con"));
    connect(res_con, &QAction::triggered, this, [this] { gateway_.reset_connection(); });
    QMenu* data_refresh = view->addMenu(QStringLiteral("Data refresh"));
    data_refresh->setObjectName(QStringLiteral("data_refresh"));
    const char* rates[] = {"slow", "medium", "fast"};
    // One rate at a time; choosing the one in force leaves it checked.
    auto* rate_group = new QActionGroup(data_refresh);
    rate_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int k = 0; k < 3; ++k) {
        QAction* a = data_refresh->addAction(QString::fromLatin1(rates[k]));
        a->setObjectName(QString::fromLatin1(rates[k]));
        a->setCheckable(true);
        rate_group->addAction(a);
        // k is the rate index (0 slow, 1 medium, 2 fast), which mirror compares with
        // checked_refresh.
        connect(a, &QAction::triggered, this, [this, k] { gateway_.choose_refresh(k); });
        refresh_[static_cast<size_t>(k)] = a;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    auto* top = new QHBoxLayout;
    top->addWidget(connection_frame);
    top->addWidget(connection_image_, 1);
    layout->addLayout(top);
    layout->addWidget(manual_area_);
    layout->addWidget(close_button, 0, Qt::AlignRight);

    // These connections are made before the first show_status and mirror calls, so a gateway
    // change after the constructor reaches the window.
    connect(&gateway_.status(), &gateway_status::changed, this, &tcp_setup_window::show_status);
    connect(&gateway_, &modbus_gateway::setup_changed, this, &tcp_setup_window::mirror);
    show_status(gateway_.status().text(), gateway_.status().colour());
    // The boxes start with the viewer's current texts; after this, only text_changed updates them.
    for (int i = 0; i < 123; ++i)
        register_boxes_[static_cast<size_t>(i)]->setText(gateway_.viewer().text(i));
    mirror();
}

// Pairs each of the five typed fields with the unstorable_text_message for its current text and
// lets ui::refuse_first decide. A true result means Save must not go ahead.
bool tcp_setup_window::typed_texts_refused()
{
    // Save stores these texts in the settings file as they were typed.
    const std::pair<QLineEdit*, const char*> typed[] = {{address_field_, "Target IP address"},
                                                        {port_field_, "Target IP port"},
                                                        {register_base_field_, "Register base address"},
                                                        {manual_base_field_, "Start register"},
                                                        {manual_count_field_, "Number of registers"}};
    std::vector<ui::checked_field> fields;
    for (const auto& [edit, name] : typed)
        fields.push_back({edit, unstorable_text_message(QString::fromLatin1(name), edit->text())});
    return ui::refuse_first(prompts_, fields);
}

void tcp_setup_window::show_status(const QString& text, uint32_t colour)
{
    status_field_->setText(text);
    // The background takes the gateway's colour through ui::bgr_to_qcolor, and the text is set to
    // black whatever that colour is.
    QPalette p = status_field_->palette();
    p.setColor(QPalette::Base, ui::bgr_to_qcolor(static_cast<int>(colour)));
    p.setColor(QPalette::Text, Qt::black);
    status_field_->setPalette(p);
}

void tcp_setup_window::mirror()
{
    // mirror only pushes gateway state into widgets, so it can run on every setup_changed.
    const tcp_setup_fields& f = gateway_.fields();
    const std::pair<QLineEdit*, const QString*> shown[] = {{address_field_, &f.Txt_IPadr},
                                                           {port_field_, &f.Txt_IPport},
                                                           {register_base_field_, &f.Txt_regbase},
                                                           {manual_base_field_, &f.Txt_sendbase},
                                                           {manual_count_field_, &f.Txt_regnumber}};
    // Equal texts are left alone so a field being typed into keeps its cursor. setText never fires
    // textEdited, so nothing loops back into the gateway.
    for (const auto& [edit, text] : shown)
        if (edit->text() != *text)
            edit->setText(*text);
    // The grid is renumbered even when the start field was changed by the gateway rather than by
    // typing.
    number_registers();
    const station_settings& s = gateway_.settings();
    // A setting counts as on only when it equals 1; any other value leaves its box unchecked.
    checks_[0]->setChecked(s.IPAutoC == 1);
    checks_[1]->setChecked(s.IPenaTRS == 1);
    checks_[2]->setChecked(s.IPpolar == 1);
    checks_[3]->setChecked(s.IPsysstat == 1);
    const manual_area_state area = gateway_.manual_area();
    manual_area_->setEnabled(area.enabled);
    manual_area_->setTitle(area.caption);
    const bool view = gateway_.register_view_shown();
    register_viewer_action_->setChecked(view);
    // The register area and the network image take turns, so exactly one of them is visible.
    manual_area_->setVisible(view);
    connection_image_->setVisible(!view);
    // A checked_refresh outside 0 to 2 leaves all three rate actions unchecked.
    for (int k = 0; k < 3; ++k)
        refresh_[static_cast<size_t>(k)]->setChecked(gateway_.checked_refresh() == k);
}

void tcp_setup_window::number_registers()
{
    // The register box 0 stands for at the next read or write, as the gateway will clamp it.
    QString start_text = manual_base_field_->text();
    const int32_t start = clamp_field(start_text, 0, max_send_base);
    // The automatic transmission rewrites the start field at every cycle, mostly unchanged.
    if (start == numbered_start_)
        return;
    numbered_start_ = start;
    // With start 100, row 2 is captioned 122, since each row adds 11.
    for (size_t r = 0; r < row_captions_.size(); ++r)
        row_captions_[r]->setText(QString::number(start + static_cast<int32_t>(r) * boxes_per_row));
    // Each tooltip names the box's own register: with start 100, box 13 shows "Register 113".
    for (size_t i = 0; i < register_boxes_.size(); ++i)
        register_boxes_[i]->setToolTip(QStringLiteral("Register ") + QString::number(start + static_cast<int32_t>(i)));
}

void tcp_setup_window::closeEvent(QCloseEvent* event)
{
    // The station never closes this window itself: every close request is the operator's.
    event->ignore();
    prompts_.show_message(prompt_icon::none, QString::fromLatin1(message_title),
                          QStringLiteral("User tries to close the form via the \"X\" ! Please use 'close' button below !"));
}

} // namespace kestra
