#include "ui/alarm/alarm_window.h"
#include "channel/station_globals.h"
#include "station/alarm_acknowledge.h"
#include "platform/trace.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSoundEffect>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kestra {

namespace {
constexpr int blink_interval_ms = 600;
const char* const sound_file = "ralarm_1.wav";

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

alarm_window::alarm_window(station_globals& globals, status_text& status, const clock& clk, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), globals_(globals), status_(status), clock_(clk)
{
    setObjectName(QStringLiteral("FrmAlert"));
    setWindowTitle(QStringLiteral("Mainalarm"));
    setAutoFillBackground(true);

    timer_alert_ = new QTimer(this);
    timer_alert_->setObjectName(QStringLiteral("timer_alert"));
    timer_alert_->setInterval(blink_interval_ms);
    connect(timer_alert_, &QTimer::timeout, this, &alarm_window::timer_alert_tick);

    QFont headline = font();
    headline.setPointSize(28);
    headline.setBold(true);
    Lbl_attention_ = new QLabel(QStringLiteral("ATTENTION"), this);
    Lbl_attention_->setObjectName(QStringLiteral("Lbl_attention"));
    Lbl_attention_->setFont(headline);
    Lbl_attention_->setAlignment(Qt::AlignCenter);
    QFont second = font();
    second.setPointSize(16);
    second.setBold(true);
    Lbl_relay_ = new QLabel(QStringLiteral("Main Alarm Relay triggered!"), this);
    Lbl_relay_->setObjectName(QStringLiteral("Lbl_relay"));
    Lbl_relay_->setFont(second);
    Lbl_relay_->setAlignment(Qt::AlignCenter);
    Image1_ = warning_picture(this);
    Image1_->setObjectName(QStringLiteral("Image1"));
    Image2_ = warning_picture(this);
    Image2_->setObjectName(QStringLiteral("Image2"));

    auto* head = new QGridLayout;
    head->addWidget(Image1_, 0, 0, 2, 1);
    head->addWidget(Lbl_attention_, 0, 1);
    head->addWidget(Lbl_relay_, 1, 1);
    head->addWidget(Image2_, 0, 2, 2, 1);

    auto* lines = new QGridLayout;
    QFont line_font = font();
    line_font.setPointSize(12);
    line_font.setBold(true);
    for (int i = 0; i < channel_count; ++i) {
        const QString n = QString::number(i + 1);
        lbl_inst_[i] = new QLabel(QStringLiteral("Kestra ") + n + QLatin1Char(':'), this);
        lbl_inst_[i]->setObjectName(QStringLiteral("lbl_inst(%1)").arg(i));
        lbl_inst1_[i] = new QLabel(QStringLiteral("KS ") + n, this);
        lbl_inst1_[i]->setObjectName(QStringLiteral("lbl_inst1(%1)").arg(i));
        for (QLabel* l : {lbl_inst_[i], lbl_inst1_[i]}) {
            l->setFont(line_font);
            l->hide();
        }
        lines->addWidget(lbl_inst_[i], i, 0);
        lines->addWidget(lbl_inst1_[i], i, 1);
    }
    lines->setColumnStretch(1, 1);

    CmdAck_ = new QPushButton(QStringLiteral("confirm"), this);
    CmdAck_->setObjectName(QStringLiteral("CmdAck"));
    CmdAck_->setMinimumHeight(36);
    connect(CmdAck_, &QPushButton::clicked, this, &alarm_window::confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addSpacing(12);
    layout->addLayout(lines);
    layout->addStretch(1);
    layout->addWidget(CmdAck_);
    resize(560, 380);

    sound_ = new QSoundEffect(this);
    set_phase(false);
}

QString alarm_window::sound_path() const
{
    // Looked up at every red phase, so a sound file put in place later is used at once.
    const QFileInfo f(QDir::current().filePath(QString::fromLatin1(sound_file)));
    return f.exists() ? f.absoluteFilePath() : QString();
}

void alarm_window::open_window()
{
    // Every opening starts clean, as a freshly loaded window: only the alarms reported from
    // now on are listed, with their design captions until a caption arrives.
    if (!globals_.alarm_window_open) {
        for (int i = 0; i < channel_count; ++i) {
            lbl_inst_[i]->hide();
            lbl_inst1_[i]->hide();
            lbl_inst1_[i]->setText(QStringLiteral("KS ") + QString::number(i + 1));
        }
        beep_traced_ = false;
    }
    globals_.alarm_window_open = true;
    unloading_ = false;
    timer_alert_->start();
    show();
    raise();
    activateWindow();
}

void alarm_window::show_alarm_line(int channel, const QString& caption)
{
    if (!is_channel_index(channel))
        return;
    lbl_inst_[channel]->show();
    lbl_inst1_[channel]->show();
    if (!caption.isEmpty())
        lbl_inst1_[channel]->setText(caption);
}

void alarm_window::set_phase(bool red)
{
    red_ = red;
    QPalette p = palette();
    p.setColor(QPalette::Window, red ? QColor(255, 0, 0) : QColor(0xE0, 0xE0, 0xE0));
    setPalette(p);
    // The two headlines keep their own white ground, so the red text stays readable on the red
    // window.
    for (QLabel* l : {Lbl_attention_, Lbl_relay_}) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
        lp.setColor(QPalette::Window, QColor(255, 255, 255));
        l->setPalette(lp);
        l->setAutoFillBackground(true);
    }
    Image1_->setVisible(red);
    Image2_->setVisible(red);
}

QColor alarm_window::relay_text_colour() const { return Lbl_relay_->palette().color(QPalette::WindowText); }

void alarm_window::timer_alert_tick()
{
    if (red_) {
        set_phase(false);
        return;
    }
    set_phase(true);
    const QString path = sound_path();
    if (path.isEmpty()) {
        ++beeps_;
        if (!beep_traced_) {
            trace_line(QStringLiteral("alarm window: ralarm_1.wav not found in ") + QDir::currentPath()
                       + QStringLiteral(", system beep instead"));
            beep_traced_ = true;
        }
        QApplication::beep();
        return;
    }
    sound_->stop();
    sound_->setSource(QUrl::fromLocalFile(path));
    sound_->play();
}

void alarm_window::confirm() { close(); }

void alarm_window::closeEvent(QCloseEvent* event)
{
    if (!unloading_ && globals_.alarm_window_open) {
        unloading_ = true;
        timer_alert_->stop();
        sound_->stop();
        acknowledge_main_alarm(globals_, status_, clock_);
    }
    event->accept();
}

void alarm_window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (globals_.alarm_window_open)
        timer_alert_->start();
}

} // namespace kestra
