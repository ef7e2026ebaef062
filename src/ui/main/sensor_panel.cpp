/*
 * Builds one slot's widgets: a group-box frame of instruments, lamps, digit displays, the XY plot
 * or message box and buttons, and the trend chart that the parent places on its own. The
 * constructor only builds and lays out. set_up_configured or set_up_unused then gives the slot its
 * starting look, mirror copies a panel_model onto the widgets on each refresh, and append_sample
 * feeds the chart. Clicks and double-clicks come back as signals carrying the slot, so the main
 * window decides what they mean. full_frame_height and least_frame_height give the bounds that
 * set_compact moves the frame between.
 */
#include "ui/main/sensor_panel.h"
#include "channel/sensor_channel.h"
#include "station/panel_model.h"
#include "station/panel_refresh.h"
#include "ui/widgets/angular_dial.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/linear_gauge.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/numeric_display.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/round_lamp.h"
#include "ui/widgets/seven_segment_display.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/window_fonts.h"
#include "ui/widgets/xy_plot.h"
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace kestra {

namespace {

using ui::indexed_name;
using ui::text_role;

// Controls of a panel are named "<control>(<slot>)".
QLabel* panel_label(const QString& text, const char* name, int slot, QWidget* parent,
                    text_role role = text_role::panel_label)
{
    // The label is named through indexed_name. Its own font is then the base for the role's font.
    QLabel* l = ui::plain_label(text, indexed_name(name, slot), parent);
    l->setFont(ui::role_font(l->font(), role));
    return l;
}

QPushButton* small_button(const QString& text, const char* name, int slot, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(indexed_name(name, slot));
    // The column has 124 px at the smallest screen; a caption wider than that in the fonts at
    // hand gets a smaller type rather than a cut or a wider frame.
    constexpr int width = 124;
    QFont font = ui::role_font(b->font(), text_role::panel_button);
    // The loop shrinks the type by half a point while the text plus 14 px of padding exceeds 124
    // px, that is, while the text is wider than 110 px, and it stops at 5.5 pt. A caption 120 px
    // wide at the role size steps down until it measures 110 px or less.
    while (QFontMetrics(font).horizontalAdvance(text) + 14 > width && font.pointSizeF() > 5.5)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    b->setFont(font);
    // The fixed size keeps the shrunk font from changing the button, so all three buttons of a
    // panel line up.
    b->setFixedSize(width, 22);
    return b;
}

// The design colours of the panel, as 0xBBGGRR.
constexpr int trace_colours[6] = {0x0000FF, 0xFF0000, 0x0080FF, 0x00C000, 0xC000C0, 0xFFFFFF};
// Legend names of the six chart traces. Their index matches trace_colours and the six values of a
// chart_sample.
const char* const trace_names[6] = {"Tsig %DCA", "RPM /10", "TAlm 100%", "TmV x50", "Teff %DCA", "Teff %ACA"};

} // namespace

// The frame and the chart are both parented to parent, not to each other, so the main window can
// lay them out independently.
sensor_panel::sensor_panel(int slot, QWidget* parent) : QObject(parent), slot_(slot)
{
    // Every slot is titled "not installed" until set_up_configured retitles it.
    frame_ = new QGroupBox(QStringLiteral("not installed"), parent);
    frame_->setObjectName(indexed_name("Frame_sensor", slot));
    chart_ = new ui::trend_chart(indexed_name("chart", slot), parent);
    connect(chart_, &ui::trend_chart::clicked, this, [this] { emit chart_clicked(slot_); });

    QWidget* f = frame_;
    thermo_label_ = panel_label(QStringLiteral("Tsig %DCA"), "Label4", slot, f);
    // The filter turns a double-click on this label into thermo_label_double_clicked (see
    // eventFilter).
    thermo_label_->installEventFilter(this);
    thermo_gauge_ = new ui::linear_gauge(indexed_name("Gauge_thermo", slot), f);
    thermo_gauge_->setFixedWidth(58);
    thermo_digits_ = new ui::numeric_display(indexed_name("digi_Thermo", slot), f);
    thermo_digits_->set_unit(QStringLiteral("%"));
    thermo_digits_->setFixedSize(58, 24);
    auto* col1 = new QVBoxLayout;
    col1->setSpacing(1);
    col1->addWidget(thermo_label_);
    col1->addWidget(thermo_gauge_, 1);
    col1->addWidget(thermo_digits_);

    speed_dial_ = new ui::angular_dial(indexed_name("drehzahl", slot), f);
    speed_dial_->set_caption(QStringLiteral("RPM"));
    speed_dial_->setFixedWidth(112);

    speed_digits_ = new ui::seven_segment_display(indexed_name("dig_drehzahl", slot), f, 5);
    thermo_voltage_display_ = new ui::numeric_display(indexed_name("t_mv", slot), f);
    thermo_voltage_display_->set_unit(QStringLiteral("mV"));
    thermo_voltage_display_->set_decimals(2);
    alarm_level_digits_ = new ui::seven_segment_display(indexed_name("dig_sens", slot), f, 2);
    impulse_level_digits_ = new ui::seven_segment_display(indexed_name("dig_sens2", slot), f, 2);
    impulse_level_digits_->set_colour(ui::bgr_to_qcolor(85));
    impulse_timing_label_ = panel_label(QString(), "lbl_aimplevel", slot, f, text_role::panel_caption);
    dc_percent_label_ = panel_label(QString(), "Lbl_dc_percent", slot, f, text_role::panel_caption);
    for (QWidget* w : std::initializer_list<QWidget*>{speed_digits_, thermo_voltage_display_})
        w->setFixedSize(78, 22);
    for (QWidget* w : std::initializer_list<QWidget*>{alarm_level_digits_, impulse_level_digits_})
        w->setFixedSize(36, 22);
    auto* digits = new QGridLayout;
    digits->setSpacing(1);
    speed_caption_ = panel_label(QStringLiteral("Speed RPM"), "lbl_rpm", slot, f, text_role::panel_caption);
    thermo_voltage_caption_ = panel_label(QStringLiteral("Thermovoltage"), "Lbl_tmv", slot, f, text_role::panel_caption);
    digits->addWidget(speed_caption_, 0, 0, 1, 2);
    digits->addWidget(speed_digits_, 1, 0, 1, 2);
    digits->addWidget(thermo_voltage_caption_, 2, 0, 1, 2);
    digits->addWidget(thermo_voltage_display_, 3, 0, 1, 2);
    digits->addWidget(panel_label(QStringLiteral("Alarm Level:"), "lbl_sens", slot, f, text_role::panel_caption), 4, 0, 1, 2);
    // Each "% of" reads into the digits it qualifies: DC percentage of the alarm level, then the
    // impulse level's.
    for (QLabel* l : {dc_percent_label_, impulse_timing_label_})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Row 5 pairs the DC-percent text with the alarm level digits, and row 6 pairs the impulse
    // timing text with the impulse level. Both texts start empty and are filled only when the
    // model supplies them.
    digits->addWidget(dc_percent_label_, 5, 0);
    digits->addWidget(alarm_level_digits_, 5, 1);
    digits->addWidget(impulse_timing_label_, 6, 0);
    digits->addWidget(impulse_level_digits_, 6, 1);
    // Row 7 takes the leftover height, so the digit rows stay packed at the top.
    digits->setRowStretch(7, 1);

    ready_lamp_ = new ui::round_lamp(indexed_name("LED_Rdy", slot), f);
    ready_lamp_->set_colour(QColor(0, 200, 0));
    prealarm_lamp_ = new ui::round_lamp(indexed_name("LED_prealarm", slot), f);
    prealarm_lamp_->set_colour(QColor(255, 200, 0));
    main_alarm_lamp_ = new ui::round_lamp(indexed_name("LED_Alarm", slot), f);
    main_alarm_lamp_->set_colour(QColor(230, 0, 0));
    relay1_label_ = new ui::elided_label(QStringLiteral("Alarmrel 1"), indexed_name("Lbl_alm1", slot), f);
    relay2_label_ = new ui::elided_label(QStringLiteral("Alarmrel 2"), indexed_name("lbl_alm2", slot), f);
    for (QLabel* l : {relay1_label_, relay2_label_})
        l->setFont(ui::role_font(l->font(), text_role::panel_label));
    inhibit_label_ = panel_label(QStringLiteral("Alarm inhibit!"), "Lbl_alminhibit", slot, f);
    inhibit_label_->setStyleSheet(QStringLiteral("color: #c05000; font-weight: bold;"));
    inhibit_label_->installEventFilter(this);
    inhibit_label_->setToolTip(QStringLiteral("Double-click to restart the alarm inhibit time"));
    inhibit_time_label_ = panel_label(QString(), "Lbl_inhtime", slot, f);
    inhibit_time_label_->setToolTip(QStringLiteral("Remaining alarm inhibit time"));
    inhibit_label_->hide();
    inhibit_time_label_->hide();
    auto* lamps = new QGridLayout;
    lamps->setSpacing(2);
    // Each entry holds a lamp, its caption and its object name. The loop places them in rows 0 to
    // 2 of the lamp grid.
    const struct {
        ui::round_lamp* lamp;
        const char* text;
        const char* name;
    } lamp_rows[] = {{ready_lamp_, "System Ready", "Label2"},
                     {prealarm_lamp_, "Prealarm", "lbl_sens1"},
                     {main_alarm_lamp_, "Mainalarm", "lbl_sens2"}};
    int row = 0;
    for (const auto& r : lamp_rows) {
        r.lamp->setFixedSize(18, 18);
        lamps->addWidget(r.lamp, row, 0);
        lamps->addWidget(panel_label(QString::fromLatin1(r.text), r.name, slot, f), row, 1);
        ++row;
    }
    // Relay 1 and the inhibit notice share row 3, and relay 2 and the remaining time share row 4.
    // Each pair overlaps in one cell, so the model's visibility flags decide what is seen there.
    lamps->addWidget(relay1_label_, row, 0, 1, 2);
    lamps->addWidget(inhibit_label_, row++, 0, 1, 2);
    lamps->addWidget(relay2_label_, row, 0, 1, 2);
    lamps->addWidget(inhibit_time_label_, row++, 0, 1, 2);
    lamps->setRowStretch(row, 1);

    xy_plot_ = new ui::xy_plot(indexed_name("XYplot", slot), f);
    xy_plot_->setFixedSize(104, 104);
    connect(xy_plot_, &ui::xy_plot::clicked, this, [this] { emit xy_clicked(slot_); });
    message_frame_ = new QGroupBox(QStringLiteral("Info"), f);
    message_frame_->setObjectName(indexed_name("Frame_message", slot));
    message_frame_->setFixedSize(104, 104);
    // Shows the standard mode text until mirror sets Lbl_dama.
    message_label_ = panel_label(QString::fromLatin1(evaluator_mode_standard_text), "Lbl_dama", slot, message_frame_,
                                 text_role::panel_caption);
    message_label_->setWordWrap(true);
    message_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Five lines of the Evaluator's message at 9 pt fit under the title only with thin margins.
    auto* message_layout = new QVBoxLayout(message_frame_);
    message_layout->setContentsMargins(4, 2, 2, 2);
    message_layout->addWidget(message_label_);
    // The XY plot and the message frame occupy the same grid cell. The plot starts hidden, and
    // mirror switches between them through XYplot_visible and Frame_message_visible.
    auto* plot_place = new QGridLayout;
    plot_place->addWidget(xy_plot_, 0, 0);
    plot_place->addWidget(message_frame_, 0, 0);
    xy_plot_->hide();

    zoom_button_ = small_button(QStringLiteral("Enlarge XY graph"), "cmd_zoom_xy", slot, f);
    speed_diagram_button_ = small_button(QStringLiteral("Speed difference"), "Cmd_diagramm", slot, f);
    thermo_diagram_button_ = small_button(QStringLiteral("Thermosignal difference"), "Cmd_diagramm2", slot, f);
    // Both diagram buttons start hidden. mirror shows or hides them together from the single
    // Cmd_diagramm_visible flag.
    speed_diagram_button_->hide();
    thermo_diagram_button_->hide();
    connect(zoom_button_, &QPushButton::clicked, this, [this] { emit zoom_clicked(slot_); });
    connect(speed_diagram_button_, &QPushButton::clicked, this, [this] { emit speed_diagram_clicked(slot_); });
    connect(thermo_diagram_button_, &QPushButton::clicked, this, [this] { emit thermo_diagram_clicked(slot_); });
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(3);
    buttons->addWidget(zoom_button_);
    buttons->addWidget(speed_diagram_button_);
    buttons->addWidget(thermo_diagram_button_);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(frame_);
    // Six instruments side by side in half the smallest screen's width (1272 px).
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(4);
    layout->addLayout(col1);
    layout->addWidget(speed_dial_);
    layout->addLayout(digits);
    // Only the lamp column has stretch, so any spare width goes to it rather than to the
    // instruments.
    layout->addLayout(lamps, 1);
    layout->addLayout(plot_place);
    layout->addLayout(buttons);

    // Initial appearance of every slot, configured or not.
    thermo_gauge_->set_sections({{125.0 * 0.8, ui::bgr_to_qcolor(0xC0C0C0)}, {125.0, ui::bgr_to_qcolor(0x3778FF)}});
    thermo_gauge_->set_pointer_colour(ui::bgr_to_qcolor(0x0000C6));
    // The gauge runs to 125, with its colour sections ending at 100 (0.8 × 125) and at 125.
    thermo_gauge_->set_scale_maximum(125.0);
    xy_plot_->set_x_axis(-65, 130);
    xy_plot_->set_y_axis(-65, 130);
}

// Sets the caption "<slot+1>: <location>" on both the frame and the chart, so slot 0 at location
// "Hold 2" reads "1: Hold 2". It also sets the chart's six traces on a 0–150 scale, redraws the XY
// reference circle and puts the speed dial back on a 1000 scale. Only traces 0, 3, 4 and 5 get
// their visibility from the flags.
void sensor_panel::set_up_configured(const sensor_channel& ch, bool xy_tha, bool xy_tmv, bool xy_theff, bool xy_theff_AC)
{
    const QString caption = QString::number(slot_ + 1) + QStringLiteral(": ") + ch.location;
    frame_->setTitle(ui::literal_caption(caption));
    frame_->setEnabled(true);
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

    xy_plot_->clear();
    // Trace 0 holds the reference circle. Traces 1 and 2 are left empty for the curves whose
    // visibility mirror toggles.
    xy_plot_->set_trace(0, QStringLiteral("zero"), ui::bgr_to_qcolor(0xFFFFFF));
    xy_plot_->set_trace(1, QString(), ui::bgr_to_qcolor(0x0000FF));
    xy_plot_->set_trace(2, QString(), ui::bgr_to_qcolor(0xFF0000));
    // The reference circle: radius 30, 256 points, just short of a full turn as always drawn.
    for (int k = 0; k <= 255; ++k)
        xy_plot_->add_point(0, 30 * std::cos(k * 6.283 / 255), 30 * std::sin(k * 6.283 / 255));
    // A nonzero th_dig_val selects the effective (Teff) label and colours.
    set_thermo_label(ch.th_dig_val != 0);

    // The dial starts on a 1000 scale with colour bands ending at 700, 900 and 1000. The first
    // mirror replaces these from the model's scale_max.
    speed_dial_->set_sections({{1000.0 * 0.7, ui::bgr_to_qcolor(0x00FF00)}, {1000.0 * 0.9, ui::bgr_to_qcolor(0x00FFFF)},
                            {1000.0, ui::bgr_to_qcolor(0x0000FF)}});
    speed_dial_->set_scale_maximum(1000);
}

// Only the visibility of the two digit captions changes. The frame's height follows through its
// layout.
void sensor_panel::set_compact(bool compact)
{
    speed_caption_->setVisible(!compact);
    thermo_voltage_caption_->setVisible(!compact);
}

int sensor_panel::full_frame_height()
{
    // The height is measured once and cached in full_height_. Captions are shown for the
    // measurement and the earlier compact state is put back, so the call leaves the screen as it
    // was.
    if (!full_height_) {
        // isHidden reads the widget's explicit hidden flag, so this works even before the frame
        // has been shown.
        const bool was_compact = speed_caption_->isHidden();
        set_compact(false);
        full_height_ = frame_->minimumSizeHint().height();
        set_compact(was_compact);
    }
    return *full_height_;
}

// The 2 matches the two 1 px spacings of the digits grid that go with the hidden rows. A full
// height of 150 with captions of 15 px each gives 150 − 15 − 15 − 2 = 118.
int sensor_panel::least_frame_height()
{
    // The digits are the frame's tallest column: without their two captions it is that much
    // shorter (the XY plot beside them is shorter still).
    return full_frame_height() - speed_caption_->sizeHint().height() - thermo_voltage_caption_->sizeHint().height() - 2;
}

// Disables the frame and dims the displays and the chart. It does not hide the XY plot or touch
// the lamps, which keep what the constructor or the last mirror gave them.
void sensor_panel::set_up_unused()
{
    frame_->setTitle(QStringLiteral("not installed"));
    frame_->setEnabled(false);
    message_frame_->setEnabled(false);
    for (auto* d : {speed_digits_, alarm_level_digits_, impulse_level_digits_})
        d->set_active(false);
    thermo_digits_->set_active(false);
    thermo_voltage_display_->set_active(false);
    chart_->clear();
    chart_->set_title(QStringLiteral("not installed"));
    chart_->set_active(false);
}

void sensor_panel::set_relay_texts(const sensor_channel& ch)
{
    relay1_label_->set_full_text(ch.relay_text1);
    relay2_label_->set_full_text(ch.relay_text2);
}

// Switches the caption, the digit colour and the pointer colour together between the effective
// (Teff) look and the signal (Tsig) look.
void sensor_panel::set_thermo_label(bool effective)
{
    thermo_label_->setText(effective ? QStringLiteral("Teff %DCA") : QStringLiteral("Tsig %DCA"));
    thermo_digits_->set_colour(ui::bgr_to_qcolor(effective ? 0xFF00FF : 0x0000FF));
    thermo_gauge_->set_pointer_colour(ui::bgr_to_qcolor(effective ? 0xB900B9 : 0x0000C6));
}

// Copies the model onto the widgets on every call, and only the dial scale is guarded by a
// comparison. When the model carries no value, the three optional texts and the impulse digits'
// value keep what they showed before.
void sensor_panel::mirror(const panel_model& m)
{
    main_alarm_lamp_->set_on(m.LED_Alarm);
    prealarm_lamp_->set_on(m.LED_prealarm);
    ready_lamp_->set_on(m.LED_Rdy);
    relay1_label_->setVisible(m.Lbl_alm1_visible);
    relay2_label_->setVisible(m.lbl_alm2_visible);
    inhibit_label_->setVisible(m.Lbl_alminhibit_visible);
    inhibit_time_label_->setVisible(m.Lbl_inhtime_visible);
    // The Evaluator counts its inhibit time down in seconds, one step per status frame.
    inhibit_time_label_->setText(m.Lbl_inhtime_caption.isEmpty() ? QString()
                                                                  : m.Lbl_inhtime_caption + QStringLiteral(" s"));

    // The dial keeps its face in a pixmap: touch its scale only when the Evaluator changed it.
    const speed_gauge_model& g = m.speed_gauge;
    // shown_gauge_ starts empty, so the first mirror always builds the dial face. After that, only
    // a change in scale_max, major_ticks or either limit rebuilds it.
    if (!shown_gauge_ || shown_gauge_->scale_max != g.scale_max || shown_gauge_->major_ticks != g.major_ticks
        || shown_gauge_->limit_rated != g.limit_rated || shown_gauge_->limit_overspeed != g.limit_overspeed) {
        speed_dial_->set_scale_maximum(g.scale_max);
        speed_dial_->set_major_ticks(g.major_ticks);
        const double top = g.scale_max;
        // The bands are the same 70, 90 and 100 % as at set-up, now scaled to the model's maximum,
        // so 1500 gives 1050, 1350 and 1500.
        speed_dial_->set_sections({{top * 0.7, ui::bgr_to_qcolor(0x00FF00)}, {top * 0.9, ui::bgr_to_qcolor(0x00FFFF)},
                                {top, ui::bgr_to_qcolor(0x0000FF)}});
        // Marker 0 is the rated limit and marker 1 the overspeed limit. Each is set only when its
        // value is above 10.
        if (g.limit_rated > 10)
            speed_dial_->set_limit_marker(0, g.limit_rated);
        if (g.limit_overspeed > 10)
            speed_dial_->set_limit_marker(1, g.limit_overspeed);
        shown_gauge_ = g;
    }

    xy_plot_->set_trace_visible(1, m.xy_trace1_visible);
    xy_plot_->set_trace_visible(2, m.xy_trace2_visible);

    speed_dial_->set_value(m.drehzahl);
    speed_digits_->set_value(m.dig_drehzahl);
    thermo_digits_->set_value(m.digi_Thermo);
    thermo_gauge_->set_value(m.Gauge_thermo);
    thermo_voltage_display_->set_value(m.t_mv);
    alarm_level_digits_->set_value(m.dig_sens);
    // The colour is applied on every call but the value only when present. When the value is
    // absent, the last digits stay and take the new colour.
    impulse_level_digits_->set_colour(ui::bgr_to_qcolor(m.dig_sens2_colour));
    if (m.dig_sens2_value)
        impulse_level_digits_->set_value(*m.dig_sens2_value);
    if (m.lbl_aimplevel)
        impulse_timing_label_->setText(*m.lbl_aimplevel);
    if (m.Lbl_dc_percent)
        dc_percent_label_->setText(*m.Lbl_dc_percent);

    xy_plot_->setVisible(m.XYplot_visible);
    speed_diagram_button_->setVisible(m.Cmd_diagramm_visible);
    thermo_diagram_button_->setVisible(m.Cmd_diagramm_visible);
    message_frame_->setVisible(m.Frame_message_visible);
    message_label_->setText(m.Lbl_dama);
}

// Each of the six optional values becomes a number, NaN where absent, and is passed to the chart
// with now_ms. When the sample carries a speed legend, trace 1 is renamed before the values are
// appended.
void sensor_panel::append_sample(const chart_sample& sample, qint64 now_ms)
{
    trend_history::values v;
    for (int t = 0; t < 6; ++t)
        v[static_cast<size_t>(t)] = sample.values[static_cast<size_t>(t)] ? *sample.values[static_cast<size_t>(t)] : std::nan("");
    if (sample.speed_legend)
        chart_->set_trace_name(1, *sample.speed_legend);
    chart_->append_sample(now_ms, v);
}

// Only double-clicks on the two watched labels become signals. Every event is still passed to
// QObject::eventFilter, which returns false, so the labels handle these events as well.
bool sensor_panel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == inhibit_label_)
            emit inhibit_label_double_clicked(slot_);
        else if (watched == thermo_label_)
            emit thermo_label_double_clicked(slot_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestra
