// The widget gallery: every instrument of a panel in the states the station puts it in, on the
// panel background, so their look can be judged without a running station.
#include "gallery_data.h"

#include "ui/widgets/angular_dial.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/instrument_style.h"
#include "ui/widgets/linear_gauge.h"
#include "ui/widgets/numeric_display.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/round_lamp.h"
#include "ui/widgets/seven_segment_display.h"
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/xy_plot.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextStream>
#include <QTimeZone>

#include <cstdio>

using namespace kestra;
using namespace kestra::ui;

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    // Centred, in its own light colour and small font, so the captions read alike under every
    // instrument.
    QLabel* label = plain_label(text, QString(), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #C8CDD3; font: 11px 'DejaVu Sans';"));
    return label;
}

void thermo_gauge(linear_gauge& g, double value, int pointer_bgr)
{
    // Two sections: one colour up to 100 and another from 100 to 125, so the band above 100
    // reaches the scale maximum set below.
    g.set_sections({{100.0, bgr_to_qcolor(0xC0C0C0)}, {125.0, bgr_to_qcolor(0x3778FF)}});
    g.set_pointer_colour(bgr_to_qcolor(pointer_bgr));
    g.set_scale_maximum(125.0);
    g.set_value(value);
}

void speed_dial(angular_dial& d, double maximum, int ticks, double rated, double overspeed, double value)
{
    // The sections end at rated, overspeed and maximum, which splits the scale into three bands. A
    // limit marker is drawn only for a rated or overspeed value above 10.
    d.set_scale_maximum(maximum);
    d.set_major_ticks(ticks);
    d.set_sections({{rated, bgr_to_qcolor(0x00FF00)}, {overspeed, bgr_to_qcolor(0x00FFFF)},
                    {maximum, bgr_to_qcolor(0x0000FF)}});
    if (rated > 10)
        d.set_limit_marker(0, rated);
    if (overspeed > 10)
        d.set_limit_marker(1, overspeed);
    d.set_pointer_colour(QColor(0xF2, 0xF2, 0xF2));
    d.set_value(value);
}

void six_traces(trend_chart& c, const QString& title)
{
    c.set_title(title);
    c.set_y_range(0, 150);
    c.set_time_label_format(QStringLiteral("d/m hh:nn:ss"));
    // Colours are BGR integers turned into QColor by bgr_to_qcolor, as for every instrument here;
    // the order follows the six values a sample carries.
    const std::pair<const char*, int> traces[] = {{"Tsig %DCA", 0x0000FF}, {"RPM /10", 0xFF0000},
                                                  {"TAlm 100%", 0x0080FF}, {"TmV x50", 0x00C000},
                                                  {"Teff %DCA", 0xC000C0}, {"Teff %ACA", 0xFFFFFF}};
    for (int k = 0; k < 6; ++k)
        c.set_trace(k, QString::fromLatin1(traces[k].first), bgr_to_qcolor(traces[k].second));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // --screenshot FILE switches from the interactive window to saving one image and exiting.
    const QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save the gallery as a PNG and exit."),
                                  QStringLiteral("file"));
    parser.addOption(shot);
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kestra widget gallery"));
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    // The panel background, so the instruments are judged against the colour they sit on in a
    // station.
    pal.setColor(QPalette::Window, instrument_style::panel_background);
    window.setPalette(pal);
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(8);

    // Row 0: gauges and dials.
    int col = 0;
    // Puts a widget at the running column of the given row, puts its caption in the row below, and
    // advances col by span. Row 0 widgets therefore get captions in row 1, and row 2 widgets in
    // row 3.
    auto add = [&](QWidget* w, const QString& text, int row, int span = 1) {
        grid->addWidget(w, row, col, 1, span, Qt::AlignCenter);
        grid->addWidget(caption(text, &window), row + 1, col, 1, span);
        col += span;
    };
    auto* thermo = new linear_gauge(QStringLiteral("Gauge_thermo(0)"), &window);
    thermo->setFixedSize(64, 170);
    // 87 on a 125 scale, between the limit markers at 80 and 100 set below.
    thermo_gauge(*thermo, 87.0, 0x0000C6);
    thermo->set_limit_marker(0, 80.0);
    thermo->set_limit_marker(1, 100.0);
    add(thermo, QStringLiteral("Tsig 87 %"), 0);
    auto* teff = new linear_gauge(QStringLiteral("Gauge_thermo(1)"), &window);
    teff->setFixedSize(64, 170);
    thermo_gauge(*teff, 118.0, 0xB900B9);
    add(teff, QStringLiteral("Teff 118 %"), 0);
    auto* fresh = new angular_dial(QStringLiteral("drehzahl(2)"), &window);
    fresh->setFixedSize(170, 170);
    speed_dial(*fresh, 1000, 11, 700, 850, 0);
    // The markers speed_dial set are cleared again, so this dial shows the start-up look with no
    // limits.
    fresh->clear_limit_marker(0);
    fresh->clear_limit_marker(1);
    add(fresh, QStringLiteral("start-up: 1000"), 0);
    auto* dial = new angular_dial(QStringLiteral("drehzahl(0)"), &window);
    dial->setFixedSize(170, 170);
    speed_dial(*dial, 1400, 9, 750, 1000, 742);
    add(dial, QStringLiteral("1400 / 9 ticks, 742 rpm"), 0);
    auto* slow = new angular_dial(QStringLiteral("drehzahl(1)"), &window);
    slow->setFixedSize(170, 170);
    // 104 lies between overspeed 90 and 110... correction: between rated 90 and overspeed 110, so
    // the pointer sits in the middle band.
    speed_dial(*slow, 120, 13, 90, 110, 104);
    add(slow, QStringLiteral("120 / 13 ticks, 104 rpm"), 0);
    auto* fast = new angular_dial(QStringLiteral("drehzahl(3)"), &window);
    fast->setFixedSize(170, 170);
    // 3820 lies between overspeed 3600 and the maximum of 4000, so the pointer sits in the top
    // band.
    speed_dial(*fast, 4000, 9, 3000, 3600, 3820);
    add(fast, QStringLiteral("4000 / 9 ticks, 3820 rpm"), 0);

    auto* polar = new xy_plot(QStringLiteral("XYplot(0)"), &window);
    polar->setFixedSize(150, 150);
    polar->set_trace(0, QStringLiteral("zero"), bgr_to_qcolor(0xFFFFFF));
    polar->set_trace(1, QString(), bgr_to_qcolor(0x0000FF));
    polar->set_trace(2, QString(), bgr_to_qcolor(0xFF0000));
    gallery::fill_polar(*polar);
    add(polar, QStringLiteral("XY plot"), 0);

    // The same instruments at the smallest size a panel gives them.
    auto* small = new QWidget(&window);
    auto* small_row = new QHBoxLayout(small);
    small_row->setContentsMargins(0, 0, 0, 0);
    auto* small_gauge = new linear_gauge(QStringLiteral("Gauge_thermo(4)"), small);
    small_gauge->setFixedSize(48, 120);
    thermo_gauge(*small_gauge, 42.0, 0x0000C6);
    small_row->addWidget(small_gauge);
    auto* small_dial = new angular_dial(QStringLiteral("drehzahl(4)"), small);
    small_dial->setFixedSize(110, 110);
    speed_dial(*small_dial, 700, 8, 500, 600, 512);
    small_row->addWidget(small_dial);
    // Span 2 gives the small pair columns 7 and 8, after the seven single instruments in columns 0
    // to 6.
    add(small, QStringLiteral("small: 48x120, 110x110"), 0, 2);

    // Row 2: lamps and displays.
    col = 0;
    auto* lamps = new QWidget(&window);
    auto* lamp_grid = new QGridLayout(lamps);
    const std::pair<const char*, int> lamp_kinds[] = {{"LED_Alarm", 0x0000FF}, {"LED_prealarm", 0x00FFFF},
                                                      {"LED_Rdy", 0x00FF00}};
    // One row per lamp kind, with column 0 off and column 1 on; the object name carries the on
    // index, e.g. "LED_Rdy(1)".
    for (int k = 0; k < 3; ++k)
        for (int on = 0; on < 2; ++on) {
            auto* lamp = new round_lamp(QStringLiteral("%1(%2)").arg(QLatin1String(lamp_kinds[k].first)).arg(on), lamps);
            lamp->setFixedSize(26, 26);
            lamp->set_colour(bgr_to_qcolor(lamp_kinds[k].second));
            lamp->set_on(on == 1);
            lamp_grid->addWidget(lamp, k, on);
        }
    add(lamps, QStringLiteral("lamps off / on"), 2);

    // Digital displays: (name, digits or 0 for a read-out with unit, unit, colour, value, decimals, active).
    struct display_case {
        const char* name;
        int digits;
        const char* unit;
        int bgr;
        double value;
        int decimals;
        bool active;
        // The caption shown under the display.
        const char* label;
    };
    const display_case displays[] = {
        {"dig_drehzahl(0)", 5, "", 0x00FF00, 742, 0, true, "dig_drehzahl 742"},
        {"dig_sens(0)", 4, "", 0x00FFFF, 100, 0, true, "dig_sens 100"},
        {"dig_sens2(0)", 4, "", 85, 0, 0, true, "dig_sens2 colour 85"},
        {"dig_drehzahl(5)", 5, "", 0x00FF00, 0, 0, false, "unused slot"},
        {"digi_Thermo(0)", 0, "%", 0x0000FF, 87, 0, true, "digi_Thermo 87 %"},
        {"t_mv(0)", 0, "mV", 0x00C000, 3.45, 2, true, "t_mv 3.45 mV"},
        {"t_mv(5)", 0, "mV", 0x00C000, 0, 2, false, "unused slot"}};
    for (const display_case& d : displays) {
        const QString name = QString::fromLatin1(d.name);
        // A generic lambda, so both display types share the same setter calls. It calls add, so
        // each display takes the next column of row 2.
        auto show = [&](auto* w) {
            w->set_colour(bgr_to_qcolor(d.bgr));
            w->set_decimals(d.decimals);
            w->set_value(d.value);
            w->set_active(d.active);
            add(w, QString::fromLatin1(d.label), 2);
        };
        // digits above 0 pick a seven-segment display 22 pixels wide per digit, e.g. 110 for five
        // digits; 0 picks a fixed-size numeric read-out with a unit.
        if (d.digits > 0) {
            auto* w = new seven_segment_display(name, &window, d.digits);
            w->setFixedSize(22 * d.digits, 40);
            show(w);
        } else {
            auto* w = new numeric_display(name, &window);
            w->setFixedSize(110, 36);
            w->set_unit(QString::fromLatin1(d.unit));
            show(w);
        }
    }

    // Rows 5 and 6: charts, live, held with a hidden trace, and an unused slot.
    const QTimeZone zone = QTimeZone::utc();
    const std::int64_t start = QDateTime(QDate(2026, 12, 12), QTime(14, 0, 0), zone).toMSecsSinceEpoch();
    auto* live = new trend_chart(QStringLiteral("chart(0)"), &window);
    live->setFixedSize(635, 200);
    live->set_time_zone(zone);
    six_traces(*live, QStringLiteral("1: Engine 1"));
    // 3000 samples at 100 ms: five minutes of data.
    gallery::fill_engine_run(*live, start, 100, 3000);
    grid->addWidget(live, 5, 0, 1, 5);
    auto* held = new trend_chart(QStringLiteral("chart(1)"), &window);
    held->setFixedSize(635, 200);
    held->set_time_zone(zone);
    six_traces(*held, QStringLiteral("2: Engine 2 (15 min, TmV hidden, held)"));
    // 1/96 of a day is 15 minutes, while 2400 samples at 500 ms fill 20 minutes, so the span
    // covers only part of the data.
    held->set_time_span_days(1.0 / 96.0);
    held->set_trace_name(1, QStringLiteral("RPM /20"));
    held->set_trace_visible(3, false);
    gallery::fill_engine_run(*held, start, 500, 2400);
    held->set_hold(true);
    grid->addWidget(held, 5, 5, 1, 5);
    auto* day = new trend_chart(QStringLiteral("chart(2)"), &window);
    day->setFixedSize(635, 200);
    day->set_time_zone(zone);
    six_traces(*day, QStringLiteral("3: Engine 3 (24 h)"));
    day->set_time_span_days(1.0);
    // One sample per second for 20 hours (72000 samples), starting 20 h before start, so the last
    // sample falls one second before start and the 24 h span is mostly filled.
    gallery::fill_engine_run(*day, start - 20 * 3600 * 1000LL, 1000, 20 * 3600);
    grid->addWidget(day, 6, 0, 1, 5);
    auto* off = new trend_chart(QStringLiteral("chart(5)"), &window);
    off->setFixedSize(635, 200);
    off->set_title(QStringLiteral("not installed"));
    // Only a title and inactive, with no traces or data, as for a slot with no sensor.
    off->set_active(false);
    grid->addWidget(off, 6, 5, 1, 5);

    window.show();
    if (parser.isSet(shot)) {
        // adjustSize fits the window to its layout before grab renders it into the saved image.
        window.adjustSize();
        const QString file = parser.value(shot);
        // A failed save returns 1 with a message; success returns 0. Either way the event loop is
        // skipped and the tool ends.
        if (!window.grab().save(file)) {
            QTextStream(stderr) << "cannot write " << file << '\n';
            return 1;
        }
        return 0;
    }
    return app.exec();
}
