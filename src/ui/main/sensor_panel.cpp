#include "ui/main/sensor_panel.h"
#include "channel/sensor_channel.h"
#include "station/panel_model.h"
#include "station/panel_refresh.h"
#include "ui/widgets/angular_dial.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/linear_gauge.h"
#include "ui/widgets/numeric_display.h"
#include "ui/widgets/round_lamp.h"
#include "ui/widgets/seven_segment_display.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/xy_plot.h"
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace kestra {

namespace {

QString idx(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(i); }

QLabel* plain_label(const QString& text, const QString& name, QWidget* parent, int point_size = 8)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Operator and Evaluator texts are shown as they are, never as markup.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSize(point_size);
    l->setFont(f);
    return l;
}

QPushButton* small_button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    QFont f = b->font();
    f.setPointSize(7);
    b->setFont(f);
    b->setFixedSize(124, 22);
    return b;
}

// The design colours of the panel, as 0xBBGGRR.
constexpr int trace_colours[6] = {0x0000FF, 0xFF0000, 0x0080FF, 0x00C000, 0xC000C0, 0xFFFFFF};
const char* const trace_names[6] = {"Tsig %DCA", "RPM /10", "TAlm 100%", "TmV x50", "Teff %DCA", "Teff %ACA"};

} // namespace

sensor_panel::sensor_panel(int slot, QWidget* parent) : QObject(parent), slot_(slot)
{
    Frame_sensor = new QGroupBox(QStringLiteral("not installed"), parent);
    Frame_sensor->setObjectName(idx("Frame_sensor", slot));
    chart_ = new ui::trend_chart(idx("chart", slot), parent);
    connect(chart_, &ui::trend_chart::clicked, this, [this] { emit chart_clicked(slot_); });

    QWidget* f = Frame_sensor;
    Label4 = plain_label(QStringLiteral("Tsig %DCA"), idx("Label4", slot), f);
    Label4->installEventFilter(this);
    Gauge_thermo = new ui::linear_gauge(idx("Gauge_thermo", slot), f);
    Gauge_thermo->setFixedWidth(58);
    digi_Thermo = new ui::numeric_display(idx("digi_Thermo", slot), f);
    digi_Thermo->set_unit(QStringLiteral("%"));
    digi_Thermo->setFixedSize(58, 24);
    auto* col1 = new QVBoxLayout;
    col1->setSpacing(1);
    col1->addWidget(Label4);
    col1->addWidget(Gauge_thermo, 1);
    col1->addWidget(digi_Thermo);

    drehzahl = new ui::angular_dial(idx("drehzahl", slot), f);
    drehzahl->set_caption(QStringLiteral("RPM"));
    drehzahl->setFixedWidth(126);

    dig_drehzahl = new ui::seven_segment_display(idx("dig_drehzahl", slot), f, 5);
    t_mv = new ui::numeric_display(idx("t_mv", slot), f);
    t_mv->set_unit(QStringLiteral("mV"));
    t_mv->set_decimals(2);
    dig_sens = new ui::seven_segment_display(idx("dig_sens", slot), f, 2);
    dig_sens2 = new ui::seven_segment_display(idx("dig_sens2", slot), f, 2);
    dig_sens2->set_colour(ui::bgr_to_qcolor(85));
    lbl_aimplevel = plain_label(QString(), idx("lbl_aimplevel", slot), f, 7);
    Lbl_dc_percent = plain_label(QString(), idx("Lbl_dc_percent", slot), f, 7);
    for (QWidget* w : std::initializer_list<QWidget*>{dig_drehzahl, t_mv})
        w->setFixedSize(78, 22);
    for (QWidget* w : std::initializer_list<QWidget*>{dig_sens, dig_sens2})
        w->setFixedSize(36, 22);
    auto* digits = new QGridLayout;
    digits->setSpacing(2);
    digits->addWidget(plain_label(QStringLiteral("Speed RPM"), idx("lbl_rpm", slot), f, 7), 0, 0, 1, 2);
    digits->addWidget(dig_drehzahl, 1, 0, 1, 2);
    digits->addWidget(plain_label(QStringLiteral("Thermovoltage"), idx("Lbl_tmv", slot), f, 7), 2, 0, 1, 2);
    digits->addWidget(t_mv, 3, 0, 1, 2);
    digits->addWidget(plain_label(QStringLiteral("Alarm Level:"), idx("lbl_sens", slot), f, 7), 4, 0, 1, 2);
    digits->addWidget(dig_sens, 5, 0);
    digits->addWidget(dig_sens2, 5, 1);
    digits->addWidget(lbl_aimplevel, 6, 0, 1, 2);
    digits->addWidget(Lbl_dc_percent, 7, 0, 1, 2);
    digits->setRowStretch(8, 1);

    LED_Rdy = new ui::round_lamp(idx("LED_Rdy", slot), f);
    LED_Rdy->set_colour(QColor(0, 200, 0));
    LED_prealarm = new ui::round_lamp(idx("LED_prealarm", slot), f);
    LED_prealarm->set_colour(QColor(255, 200, 0));
    LED_Alarm = new ui::round_lamp(idx("LED_Alarm", slot), f);
    LED_Alarm->set_colour(QColor(230, 0, 0));
    Lbl_alm1 = plain_label(QStringLiteral("Alarmrel 1"), idx("Lbl_alm1", slot), f);
    lbl_alm2 = plain_label(QStringLiteral("Alarmrel 2"), idx("lbl_alm2", slot), f);
    Lbl_alminhibit = plain_label(QStringLiteral("Alarm inhibit!"), idx("Lbl_alminhibit", slot), f);
    Lbl_alminhibit->setStyleSheet(QStringLiteral("color: #c05000; font-weight: bold;"));
    Lbl_alminhibit->installEventFilter(this);
    Lbl_alminhibit->setToolTip(QStringLiteral("Double-click to restart the alarm inhibit time"));
    Lbl_inhtime = plain_label(QString(), idx("Lbl_inhtime", slot), f);
    Lbl_alminhibit->hide();
    Lbl_inhtime->hide();
    auto* lamps = new QGridLayout;
    lamps->setSpacing(2);
    const struct {
        ui::round_lamp* lamp;
        const char* text;
        const char* name;
    } lamp_rows[] = {{LED_Rdy, "System Ready", "Label2"}, {LED_prealarm, "Prealarm", "lbl_sens1"}, {LED_Alarm, "Mainalarm", "lbl_sens2"}};
    int row = 0;
    for (const auto& r : lamp_rows) {
        r.lamp->setFixedSize(18, 18);
        lamps->addWidget(r.lamp, row, 0);
        lamps->addWidget(plain_label(QString::fromLatin1(r.text), idx(r.name, slot), f), row, 1);
        ++row;
    }
    lamps->addWidget(Lbl_alm1, row, 0, 1, 2);
    lamps->addWidget(Lbl_alminhibit, row++, 0, 1, 2);
    lamps->addWidget(lbl_alm2, row, 0, 1, 2);
    lamps->addWidget(Lbl_inhtime, row++, 0, 1, 2);
    lamps->setRowStretch(row, 1);

    XYplot = new ui::xy_plot(idx("XYplot", slot), f);
    XYplot->setFixedSize(104, 104);
    connect(XYplot, &ui::xy_plot::clicked, this, [this] { emit xy_clicked(slot_); });
    Frame_message = new QGroupBox(QStringLiteral("Info"), f);
    Frame_message->setObjectName(idx("Frame_message", slot));
    Frame_message->setFixedSize(104, 104);
    Lbl_dama = plain_label(QStringLiteral("Data for damage localisation not available !"), idx("Lbl_dama", slot), Frame_message, 7);
    Lbl_dama->setWordWrap(true);
    (new QVBoxLayout(Frame_message))->addWidget(Lbl_dama);
    auto* plot_place = new QGridLayout;
    plot_place->addWidget(XYplot, 0, 0);
    plot_place->addWidget(Frame_message, 0, 0);
    XYplot->hide();

    cmd_zoom_xy = small_button(QStringLiteral("Enlarge XY graph"), idx("cmd_zoom_xy", slot), f);
    Cmd_diagramm = small_button(QStringLiteral("Speed difference"), idx("Cmd_diagramm", slot), f);
    Cmd_diagramm2 = small_button(QStringLiteral("Thermosignal difference"), idx("Cmd_diagramm2", slot), f);
    Cmd_diagramm->hide();
    Cmd_diagramm2->hide();
    connect(cmd_zoom_xy, &QPushButton::clicked, this, [this] { emit zoom_clicked(slot_); });
    connect(Cmd_diagramm, &QPushButton::clicked, this, [this] { emit speed_diagram_clicked(slot_); });
    connect(Cmd_diagramm2, &QPushButton::clicked, this, [this] { emit thermo_diagram_clicked(slot_); });
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(3);
    buttons->addWidget(cmd_zoom_xy);
    buttons->addWidget(Cmd_diagramm);
    buttons->addWidget(Cmd_diagramm2);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(Frame_sensor);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    layout->addLayout(col1);
    layout->addWidget(drehzahl);
    layout->addLayout(digits);
    layout->addLayout(lamps, 1);
    layout->addLayout(plot_place);
    layout->addLayout(buttons);

    // Initial appearance of every slot, configured or not.
    Gauge_thermo->set_sections({{125.0 * 0.8, ui::bgr_to_qcolor(0xC0C0C0)}, {125.0, ui::bgr_to_qcolor(0x3778FF)}});
    Gauge_thermo->set_pointer_colour(ui::bgr_to_qcolor(0x0000C6));
    Gauge_thermo->set_scale_maximum(125.0);
    XYplot->set_x_axis(-65, 130);
    XYplot->set_y_axis(-65, 130);
}

void sensor_panel::set_up_configured(const sensor_channel& ch, bool xy_tha, bool xy_tmv, bool xy_theff, bool xy_theff_AC)
{
    const QString caption = QString::number(slot_ + 1) + QStringLiteral(": ") + ch.location;
    Frame_sensor->setTitle(caption);
    Frame_sensor->setEnabled(true);
    set_relay_texts(ch);

    chart_->clear();
    chart_->set_title(caption);
    chart_->set_y_range(0, 150);
    chart_->set_time_label_format(QStringLiteral("d/m hh:nn:ss"));
    for (int t = 0; t < 6; ++t)
        chart_->set_trace(t, QString::fromLatin1(trace_names[t]), ui::bgr_to_qcolor(trace_colours[t]));
    chart_->set_trace_visible(0, xy_tha);
    chart_->set_trace_visible(3, xy_tmv);
    chart_->set_trace_visible(4, xy_theff);
    chart_->set_trace_visible(5, xy_theff_AC);
    chart_->set_active(true);

    XYplot->clear();
    XYplot->set_trace(0, QStringLiteral("zero"), ui::bgr_to_qcolor(0xFFFFFF));
    XYplot->set_trace(1, QString(), ui::bgr_to_qcolor(0x0000FF));
    XYplot->set_trace(2, QString(), ui::bgr_to_qcolor(0xFF0000));
    // The reference circle: radius 30, 256 points, just short of a full turn as always drawn.
    for (int k = 0; k <= 255; ++k)
        XYplot->add_point(0, 30 * std::cos(k * 6.283 / 255), 30 * std::sin(k * 6.283 / 255));
    set_thermo_label(ch.th_dig_val != 0);

    drehzahl->set_sections({{1000.0 * 0.7, ui::bgr_to_qcolor(0x00FF00)}, {1000.0 * 0.9, ui::bgr_to_qcolor(0x00FFFF)},
                            {1000.0, ui::bgr_to_qcolor(0x0000FF)}});
    drehzahl->set_scale_maximum(1000);
}

void sensor_panel::set_up_unused()
{
    Frame_sensor->setTitle(QStringLiteral("not installed"));
    Frame_sensor->setEnabled(false);
    Frame_message->setEnabled(false);
    for (auto* d : {dig_drehzahl, dig_sens, dig_sens2})
        d->set_active(false);
    digi_Thermo->set_active(false);
    t_mv->set_active(false);
    chart_->clear();
    chart_->set_title(QStringLiteral("not installed"));
    chart_->set_active(false);
}

void sensor_panel::set_relay_texts(const sensor_channel& ch)
{
    Lbl_alm1->setText(ch.relay_text1);
    lbl_alm2->setText(ch.relay_text2);
}

void sensor_panel::set_thermo_label(bool effective)
{
    Label4->setText(effective ? QStringLiteral("Teff %DCA") : QStringLiteral("Tsig %DCA"));
    digi_Thermo->set_colour(ui::bgr_to_qcolor(effective ? 0xFF00FF : 0x0000FF));
    Gauge_thermo->set_pointer_colour(ui::bgr_to_qcolor(effective ? 0xB900B9 : 0x0000C6));
}

void sensor_panel::mirror(const panel_model& m)
{
    LED_Alarm->set_on(m.LED_Alarm);
    LED_prealarm->set_on(m.LED_prealarm);
    LED_Rdy->set_on(m.LED_Rdy);
    Lbl_alm1->setVisible(m.Lbl_alm1_visible);
    lbl_alm2->setVisible(m.lbl_alm2_visible);
    Lbl_alminhibit->setVisible(m.Lbl_alminhibit_visible);
    Lbl_inhtime->setVisible(m.Lbl_inhtime_visible);
    Lbl_inhtime->setText(m.Lbl_inhtime_caption);

    // The dial keeps its face in a pixmap: touch its scale only when the Evaluator changed it.
    const speed_gauge_model& g = m.speed_gauge;
    if (!shown_gauge_ || shown_gauge_->scale_max != g.scale_max || shown_gauge_->major_ticks != g.major_ticks
        || shown_gauge_->limit_rated != g.limit_rated || shown_gauge_->limit_overspeed != g.limit_overspeed) {
        drehzahl->set_scale_maximum(g.scale_max);
        drehzahl->set_major_ticks(g.major_ticks);
        const double top = g.scale_max;
        drehzahl->set_sections({{top * 0.7, ui::bgr_to_qcolor(0x00FF00)}, {top * 0.9, ui::bgr_to_qcolor(0x00FFFF)},
                                {top, ui::bgr_to_qcolor(0x0000FF)}});
        if (g.limit_rated > 10)
            drehzahl->set_limit_marker(0, g.limit_rated);
        if (g.limit_overspeed > 10)
            drehzahl->set_limit_marker(1, g.limit_overspeed);
        shown_gauge_ = g;
    }

    XYplot->set_trace_visible(1, m.xy_trace1_visible);
    XYplot->set_trace_visible(2, m.xy_trace2_visible);

    drehzahl->set_value(m.drehzahl);
    dig_drehzahl->set_value(m.dig_drehzahl);
    digi_Thermo->set_value(m.digi_Thermo);
    Gauge_thermo->set_value(m.Gauge_thermo);
    t_mv->set_value(m.t_mv);
    dig_sens->set_value(m.dig_sens);
    dig_sens2->set_colour(ui::bgr_to_qcolor(m.dig_sens2_colour));
    if (m.dig_sens2_value)
        dig_sens2->set_value(*m.dig_sens2_value);
    if (m.lbl_aimplevel)
        lbl_aimplevel->setText(*m.lbl_aimplevel);
    if (m.Lbl_dc_percent)
        Lbl_dc_percent->setText(*m.Lbl_dc_percent);

    XYplot->setVisible(m.XYplot_visible);
    Cmd_diagramm->setVisible(m.Cmd_diagramm_visible);
    Cmd_diagramm2->setVisible(m.Cmd_diagramm_visible);
    Frame_message->setVisible(m.Frame_message_visible);
    Lbl_dama->setText(m.Lbl_dama);
}

void sensor_panel::append_sample(const chart_sample& sample, qint64 now_ms)
{
    ui::trend_history::values v;
    for (int t = 0; t < 6; ++t)
        v[static_cast<size_t>(t)] = sample.values[static_cast<size_t>(t)] ? *sample.values[static_cast<size_t>(t)] : std::nan("");
    if (sample.speed_legend)
        chart_->set_trace_name(1, *sample.speed_legend);
    chart_->append_sample(now_ms, v);
}

bool sensor_panel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Lbl_alminhibit)
            emit inhibit_label_double_clicked(slot_);
        else if (watched == Label4)
            emit thermo_label_double_clicked(slot_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestra
