#include "ui/alarm/alarm_window.h"
#include "ui/alarm/screen_wake.h"
#include "channel/station_globals.h"
#include "station/alarm_acknowledge.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/window_fonts.h"
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kestra {

namespace {
constexpr int blink_interval_ms = 600;

QLabel* warning_picture(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    // The pictures blink; their place stays so the headlines do not jump.
    QSizePolicy policy = l->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    l->setSizePolicy(policy);
    return l;
}
} // namespace

alarm_window::alarm_window(station_globals& globals, status_text& status, const clock& clk)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), globals_(globals), status_(status), clock_(clk)
{
    setObjectName(QStringLiteral("FrmAlert"));
    setWindowTitle(QStringLiteral("Mainalarm"));
    setAutoFillBackground(true);
    // An alarm must never take the keys the operator is typing elsewhere: a Space or Enter meant
    // for another window would confirm it unseen. It comes on top without the focus; confirming
    // needs a click, or a key after the operator has chosen this window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    blink_timer_ = new QTimer(this);
    blink_timer_->setObjectName(QStringLiteral("timer_alert"));
    blink_timer_->setInterval(blink_interval_ms);
    connect(blink_timer_, &QTimer::timeout, this, &alarm_window::timer_alert_tick);

    const QFont headline = ui::role_font(font(), ui::text_role::alarm_headline);
    attention_label_ = new QLabel(QStringLiteral("ATTENTION"), this);
    attention_label_->setObjectName(QStringLiteral("Lbl_attention"));
    attention_label_->setFont(headline);
    attention_label_->setAlignment(Qt::AlignCenter);
    const QFont second = ui::role_font(font(), ui::text_role::alarm_relay);
    relay_label_ = new QLabel(QStringLiteral("Main Alarm Relay triggered!"), this);
    relay_label_->setObjectName(QStringLiteral("Lbl_relay"));
    relay_label_->setFont(second);
    relay_label_->setAlignment(Qt::AlignCenter);
    left_image_ = warning_picture(this);
    left_image_->setObjectName(QStringLiteral("Image1"));
    right_image_ = warning_picture(this);
    right_image_->setObjectName(QStringLiteral("Image2"));

    auto* head = new QGridLayout;
    head->addWidget(left_image_, 0, 0, 2, 1);
    head->addWidget(attention_label_, 0, 1);
    head->addWidget(relay_label_, 1, 1);
    head->addWidget(right_image_, 0, 2, 2, 1);

    auto* lines = new QGridLayout;
    const QFont line_font = ui::role_font(font(), ui::text_role::alarm_line);
    for (int i = 0; i < channel_count; ++i) {
        const QString n = QString::number(i + 1);
        system_labels_[i] = new QLabel(QStringLiteral("Kestra ") + n + QLatin1Char(':'), this);
        system_labels_[i]->setObjectName(ui::indexed_name("lbl_inst", i));
        alarm_line_labels_[i] = new QLabel(QStringLiteral("KS ") + n, this);
        alarm_line_labels_[i]->setObjectName(ui::indexed_name("lbl_inst1", i));
        for (QLabel* l : {system_labels_[i], alarm_line_labels_[i]}) {
            // The alarm line carries the location as typed: never markup.
            l->setTextFormat(Qt::PlainText);
            l->setFont(line_font);
            l->hide();
        }
        lines->addWidget(system_labels_[i], i, 0);
        lines->addWidget(alarm_line_labels_[i], i, 1);
    }
    lines->setColumnStretch(1, 1);

    confirm_button_ = new QPushButton(QStringLiteral("confirm"), this);
    confirm_button_->setObjectName(QStringLiteral("CmdAck"));
    confirm_button_->setMinimumHeight(36);
    connect(confirm_button_, &QPushButton::clicked, this, &alarm_window::confirm);
    disarm_keys();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addSpacing(12);
    layout->addLayout(lines);
    layout->addStretch(1);
    layout->addWidget(confirm_button_);
    resize(560, 380);

    sound_ = new alarm_sound(this);
    set_phase(false);
    // Made ready now, not at the first alarm: creating the native window and laying it out
    // would otherwise delay the very first alarm the operator sees.
    ensurePolished();
    layout->activate();
    create();
}

void alarm_window::open_window()
{
    // Every opening starts clean, as a freshly loaded window: only the alarms reported from
    // now on are listed, with their design captions until a caption arrives.
    if (!globals_.alarm_window_open) {
        for (int i = 0; i < channel_count; ++i) {
            system_labels_[i]->hide();
            alarm_line_labels_[i]->hide();
            alarm_line_labels_[i]->setText(QStringLiteral("KS ") + QString::number(i + 1));
        }
        // A close in the red phase must not delay the first sound of the next alarm.
        set_phase(false);
        sound_->rearm();
        disarm_keys();
    }
    globals_.alarm_window_open = true;
    unloading_ = false;
    blink_timer_->start();
    wake_screen();
    show();
    raise();
}

void alarm_window::show_alarm_line(int channel, const QString& caption)
{
    if (!is_channel_index(channel))
        return;
    system_labels_[channel]->show();
    alarm_line_labels_[channel]->show();
    if (!caption.isEmpty())
        alarm_line_labels_[channel]->setText(caption);
}

void alarm_window::set_phase(bool red)
{
    red_ = red;
    QPalette p = palette();
    p.setColor(QPalette::Window, red ? QColor(255, 0, 0) : QColor(0xE0, 0xE0, 0xE0));
    setPalette(p);
    // The two headlines keep their own white ground, so the red text stays readable on the red
    // window.
    for (QLabel* l : {attention_label_, relay_label_}) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
        lp.setColor(QPalette::Window, QColor(255, 255, 255));
        l->setPalette(lp);
        l->setAutoFillBackground(true);
    }
    left_image_->setVisible(red);
    right_image_->setVisible(red);
}

QColor alarm_window::relay_text_colour() const { return relay_label_->palette().color(QPalette::WindowText); }

void alarm_window::timer_alert_tick()
{
    if (red_) {
        set_phase(false);
        return;
    }
    set_phase(true);
    if (!silenced_)
        sound_->play();
}

void alarm_window::confirm() { close(); }

void alarm_window::disarm_keys()
{
    // The window may still get the keyboard without the operator asking: a window manager
    // handing it on when the focused window goes (the alarm hides the diagram windows), or the
    // pointer resting over it. Until the operator clicks into it, no key confirms it.
    confirm_button_->setFocusPolicy(Qt::NoFocus);
    confirm_button_->clearFocus();
}

void alarm_window::arm_keys(Qt::FocusReason reason)
{
    confirm_button_->setFocusPolicy(Qt::StrongFocus);
    confirm_button_->setFocus(reason);
}

void alarm_window::mousePressEvent(QMouseEvent* event)
{
    // A click anywhere in the window: the operator has turned to it; Space now confirms.
    arm_keys(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void alarm_window::keyPressEvent(QKeyEvent* event)
{
    // The keyboard's deliberate way in: Tab (never typed by accident into a text) moves to
    // "confirm", then Space confirms.
    if (confirm_button_->focusPolicy() == Qt::NoFocus && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        arm_keys(Qt::TabFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void alarm_window::closeEvent(QCloseEvent* event)
{
    if (!unloading_ && globals_.alarm_window_open) {
        unloading_ = true;
        blink_timer_->stop();
        sound_->stop();
        acknowledge_main_alarm(globals_, status_, clock_);
        QList<int> listed;
        for (int i = 0; i < channel_count; ++i)
            if (system_labels_[i]->isVisibleTo(this))
                listed << i;
        emit confirmed(listed);
    }
    event->accept();
}

void alarm_window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (globals_.alarm_window_open)
        blink_timer_->start();
}

} // namespace kestra
