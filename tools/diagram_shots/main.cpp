// diagram_shots DIR: the speed and thermosignal difference diagrams and the polar detail display
// of a simulated V12 four-stroke engine, saved as DIR/diagram_speed.png, diagram_thermo.png and
// diagram_detail.png.
#include "../save_widget_png.h"
#include "channel/engine_geometry.h"
#include "channel/polar_evaluator.h"
#include "ui/diagrams/bar_graph_kind.h"
#include "ui/diagrams/cylinder_bar_window.h"
#include "ui/diagrams/diagram_listener.h"
#include "ui/diagrams/polar_detail_window.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <cstdio>

using namespace kestra;

namespace {

constexpr int cylinders = 12;
constexpr double pi = 3.14159265358979323846;

// A V12 with the banks firing in turns every 60 degrees: A1 B1 A2 B2 ...
void set_engine(sensor_channel& ch)
{
    ch.location = QStringLiteral("Engine 1 <port side>");
    ch.params_loaded = true;
    ch.ENGINETYPE = enginetype_four_stroke;
    ch.CYLCONF = cylconf_v_engine;
    ch.NUMZYL = cylinders;
    ch.OVERSPEED = 1150;
    ch.ALARMLEVEL = 3;
    ch.status_fw = QStringLiteral("V2.14");
    for (int k = 0; k < cylinders; ++k) {
        ch.FIRINGORDER[static_cast<size_t>(k)] = (k % 2 == 0 ? bank_a_base : bank_b_base) + k / 2 + 1;
        ch.FIRINGANGLE[static_cast<size_t>(k)] = k == 0 ? 0 : 60;
    }
}

// Per cylinder a pulse after its firing position: the thermosignal rises, the tick count per
// angle step falls (the crank speeds up). Cylinder 4 runs hot and weak.
void set_blocks(sensor_channel& ch)
{
    for (int i = 0; i < 256; ++i) {
        double thermo = 479 + 38;
        double ticks = 586;
        for (int k = 0; k < cylinders; ++k) {
            const double at = k * 256.0 / cylinders;
            double d = i - at;
            if (d < -128)
                d += 256;
            if (d > 128)
                d -= 256;
            const double pulse = std::exp(-d * d / 18.0);
            const bool weak = k == 6;
            thermo += pulse * (weak ? 95 : 45 + 4 * std::sin(k));
            ticks -= pulse * (weak ? 4 : 9 + std::cos(k));
        }
        ch.thermo_curve[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(thermo + 3 * std::sin(i * pi / 7)));
        ch.angular_curve[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(ticks));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    station_globals globals;
    globals.sensor_count = 2;
    station_settings settings;
    settings.scale_polar_t = 0.5;
    settings.scale_polar_a = 3.0;
    settings.speedbar_mode = 1;
    sensor_channel_table channels;
    set_engine(channels.at(0));
    set_blocks(channels.at(0));

    cylinder_bar_window speed(speed_bar_graph(), globals, settings, channels);
    cylinder_bar_window thermo(thermo_bar_graph(), globals, settings, channels);
    polar_detail_window detail(globals, settings, channels);
    detail.setWindowModality(Qt::NonModal);
    diagram_listener listener(&detail, &speed, &thermo);
    polar_evaluator evaluator(channels, globals, settings);
    evaluator.set_listener(&listener);

    speed.open_for(0);
    thermo.open_for(0);
    detail.open_for(0);
    evaluator.disp_thermosignal(0);
    evaluator.disp_angular(0);

    // Saved from the event loop, after the charts have laid out their new axes as on screen.
    bool ok = false;
    QTimer::singleShot(0, &app, [&] {
        ok = save_widget_png(speed, dir + QStringLiteral("/diagram_speed.png"));
        ok = save_widget_png(thermo, dir + QStringLiteral("/diagram_thermo.png")) && ok;
        ok = save_widget_png(detail, dir + QStringLiteral("/diagram_detail.png")) && ok;
        app.quit();
    });
    app.exec();
    return ok ? 0 : 1;
}
