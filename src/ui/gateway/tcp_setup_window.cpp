#include "ui/gateway/tcp_setup_window.h"
#include "config/station_settings.h"
#include "gateway/modbus_gateway.h"
#include "platform/operator_prompts.h"
#include "ui/widgets/bgr_colour.h"
#include <QAction>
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

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* line(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

tcp_setup_window::tcp_setup_window(modbus_gateway& gateway, operator_prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), gateway_(gateway), prompts_(prompts)
{
    setObjectName(QStringLiteral("FrmSetupTCP"));
    setWindowTitle(QStringLiteral("Setup data transmission over Modbus TCP/IP"));

    auto* IP_frame = new QGroupBox(QStringLiteral("TCP IP parameters"), this);
    IP_frame->setObjectName(QStringLiteral("IP_frame"));
    Txt_IPadr_ = line("Txt_IPadr", IP_frame);
    Txt_IPport_ = line("Txt_IPport", IP_frame);
    Txt_regbase_ = line("Txt_regbase", IP_frame);
    Text5_ = line("Text5", IP_frame);
    Text5_->setReadOnly(true);
    Text5_->setAutoFillBackground(true);
    const char* check_captions[] = {"Enable automatic TCP IP connection", "Enable linear data over  TCP IP",
                                    "Enable differential data over TCP IP", "Enable system status over TCP IP"};
    for (int k = 0; k < 4; ++k) {
        checks_[static_cast<size_t>(k)] = new QCheckBox(QString::fromLatin1(check_captions[k]), IP_frame);
        checks_[static_cast<size_t>(k)]->setObjectName(QStringLiteral("Check%1").arg(k + 1));
    }
    connect(checks_[0], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_auto_connect(on); });
    connect(checks_[1], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_linear_enabled(on); });
    connect(checks_[2], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_polar_enabled(on); });
    connect(checks_[3], &QCheckBox::clicked, this, [this](bool on) { gateway_.set_status_enabled(on); });

    auto* Cmd_save = button(QStringLiteral("Save parameters"), "Cmd_save", IP_frame);
    auto* Connect = button(QStringLiteral("Connect"), "Connect", IP_frame);
    auto* cmd_discon = button(QStringLiteral("Disconnect"), "cmd_discon", IP_frame);
    auto* Cmd_close = button(QStringLiteral("close"), "Cmd_close", this);
    connect(Cmd_save, &QPushButton::clicked, this, [this] { gateway_.save_parameters(); });
    connect(Connect, &QPushButton::clicked, this, [this] { gateway_.connect_command(); });
    connect(cmd_discon, &QPushButton::clicked, this, [this] { gateway_.disconnect_command(); });
    connect(Cmd_close, &QPushButton::clicked, this, &QWidget::hide);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Target IP address"), Txt_IPadr_);
    form->addRow(QStringLiteral("Target IP port"), Txt_IPport_);
    form->addRow(QStringLiteral("Register base address  0 - 62300"), Txt_regbase_);
    form->addRow(QStringLiteral("Status"), Text5_);
    auto* ip_layout = new QVBoxLayout(IP_frame);
    ip_layout->addLayout(form);
    for (QCheckBox* c : checks_)
        ip_layout->addWidget(c);
    auto* ip_buttons = new QHBoxLayout;
    ip_buttons->addWidget(Cmd_save);
    ip_buttons->addWidget(Connect);
    ip_buttons->addWidget(cmd_discon);
    ip_layout->addLayout(ip_buttons);

    IP_Test_Frame_ = new QGroupBox(this);
    IP_Test_Frame_->setObjectName(QStringLiteral("IP_Test_Frame"));
    Txt_sendbase_ = line("Txt_sendbase", IP_Test_Frame_);
    Txt_regnumber_ = line("Txt_regnumber", IP_Test_Frame_);
    auto* boxes = new QGridLayout;
    boxes->setSpacing(1);
    for (int i = 0; i < 123; ++i) {
        auto* e = new QLineEdit(IP_Test_Frame_);
        e->setObjectName(QStringLiteral("Text4(%1)").arg(i));
        e->setFixedWidth(52);
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) { gateway_.viewer().set_text(i, t); });
        Text4_[static_cast<size_t>(i)] = e;
        boxes->addWidget(e, i / 11, i % 11);
    }
    connect(&gateway_.viewer(), &register_viewer::text_changed, this, [this](int i, const QString& t) {
        if (i >= 0 && i < 123 && Text4_[static_cast<size_t>(i)]->text() != t)
            Text4_[static_cast<size_t>(i)]->setText(t);
    });
    auto* Cmd_read_R = button(QStringLiteral("Read registers"), "Cmd_read_R", IP_Test_Frame_);
    auto* Cmd_write_R = button(QStringLiteral("Write Registers"), "Cmd_write_R", IP_Test_Frame_);
    connect(Cmd_read_R, &QPushButton::clicked, this, [this] { gateway_.manual_read(); });
    connect(Cmd_write_R, &QPushButton::clicked, this, [this] { gateway_.manual_write(); });
    auto* test_form = new QHBoxLayout;
    test_form->addWidget(new QLabel(QStringLiteral("Start register"), IP_Test_Frame_));
    test_form->addWidget(Txt_sendbase_);
    test_form->addWidget(new QLabel(QStringLiteral("number max.123"), IP_Test_Frame_));
    test_form->addWidget(Txt_regnumber_);
    test_form->addWidget(Cmd_read_R);
    test_form->addWidget(Cmd_write_R);
    auto* test_layout = new QVBoxLayout(IP_Test_Frame_);
    test_layout->addLayout(test_form);
    test_layout->addLayout(boxes);

    Image_TCP_ = new QLabel(this);
    Image_TCP_->setObjectName(QStringLiteral("Image_TCP"));
    Image_TCP_->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(128, 128));
    Image_TCP_->setAlignment(Qt::AlignCenter);

    // The typed texts go back to the gateway, which owns them.
    const std::pair<QLineEdit*, QString tcp_setup_fields::*> bound[] = {
        {Txt_IPadr_, &tcp_setup_fields::Txt_IPadr}, {Txt_IPport_, &tcp_setup_fields::Txt_IPport},
        {Txt_regbase_, &tcp_setup_fields::Txt_regbase}, {Txt_sendbase_, &tcp_setup_fields::Txt_sendbase},
        {Txt_regnumber_, &tcp_setup_fields::Txt_regnumber}};
    for (const auto& [edit, member] : bound) {
        auto m = member;
        connect(edit, &QLineEdit::textEdited, this, [this, m](const QString& t) { gateway_.set_field(m, t); });
    }

    auto* bar = new QMenuBar(this);
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("TCP_view"));
    Reg_content_ = view->addAction(QStringLiteral("Register Content"));
    Reg_content_->setObjectName(QStringLiteral("Reg_content"));
    Reg_content_->setCheckable(true);
    connect(Reg_content_, &QAction::triggered, this, [this] { gateway_.toggle_register_view(); });
    QAction* res_con = view->addAction(QStringLiteral("Reset connection"));
    res_con->setObjectName(QStringLiteral("res_con"));
    connect(res_con, &QAction::triggered, this, [this] { gateway_.reset_connection(); });
    QMenu* data_refresh = view->addMenu(QStringLiteral("Data refresh"));
    data_refresh->setObjectName(QStringLiteral("data_refresh"));
    const char* rates[] = {"slow", "medium", "fast"};
    for (int k = 0; k < 3; ++k) {
        QAction* a = data_refresh->addAction(QString::fromLatin1(rates[k]));
        a->setObjectName(QString::fromLatin1(rates[k]));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, k] { gateway_.choose_refresh(k); });
        refresh_[static_cast<size_t>(k)] = a;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    auto* top = new QHBoxLayout;
    top->addWidget(IP_frame);
    top->addWidget(Image_TCP_, 1);
    layout->addLayout(top);
    layout->addWidget(IP_Test_Frame_);
    layout->addWidget(Cmd_close, 0, Qt::AlignRight);

    connect(&gateway_.status(), &gateway_status::changed, this, &tcp_setup_window::show_status);
    connect(&gateway_, &modbus_gateway::setup_changed, this, &tcp_setup_window::mirror);
    show_status(gateway_.status().text(), gateway_.status().colour());
    for (int i = 0; i < 123; ++i)
        Text4_[static_cast<size_t>(i)]->setText(gateway_.viewer().text(i));
    mirror();
}

void tcp_setup_window::show_status(const QString& text, uint32_t colour)
{
    Text5_->setText(text);
    QPalette p = Text5_->palette();
    p.setColor(QPalette::Base, ui::bgr_to_qcolor(static_cast<int>(colour)));
    p.setColor(QPalette::Text, Qt::black);
    Text5_->setPalette(p);
}

void tcp_setup_window::mirror()
{
    const tcp_setup_fields& f = gateway_.fields();
    const std::pair<QLineEdit*, const QString*> shown[] = {{Txt_IPadr_, &f.Txt_IPadr},
                                                           {Txt_IPport_, &f.Txt_IPport},
                                                           {Txt_regbase_, &f.Txt_regbase},
                                                           {Txt_sendbase_, &f.Txt_sendbase},
                                                           {Txt_regnumber_, &f.Txt_regnumber}};
    for (const auto& [edit, text] : shown)
        if (edit->text() != *text)
            edit->setText(*text);
    const station_settings& s = gateway_.settings();
    checks_[0]->setChecked(s.IPAutoC == 1);
    checks_[1]->setChecked(s.IPenaTRS == 1);
    checks_[2]->setChecked(s.IPpolar == 1);
    checks_[3]->setChecked(s.IPsysstat == 1);
    const manual_area_state area = gateway_.manual_area();
    IP_Test_Frame_->setEnabled(area.enabled);
    IP_Test_Frame_->setTitle(area.caption);
    const bool view = gateway_.register_view_shown();
    Reg_content_->setChecked(view);
    IP_Test_Frame_->setVisible(view);
    Image_TCP_->setVisible(!view);
    for (int k = 0; k < 3; ++k)
        refresh_[static_cast<size_t>(k)]->setChecked(gateway_.checked_refresh() == k);
}

void tcp_setup_window::closeEvent(QCloseEvent* event)
{
    // The station never closes this window itself: every close request is the operator's.
    event->ignore();
    prompts_.show_message(prompt_icon::none, QString::fromLatin1(message_title),
                          QStringLiteral("User tries to close the form via the \"X\" ! Please use 'close' button below !"));
}

} // namespace kestra
