/*
 * Builds the polar detail display from a detail_scene as a list of coloured paths and texts in
 * scale units, with no painter involved. picture_builder appends entries in call order, and that
 * order is also the drawing order. compose_detail_picture therefore lays the engine circle and the
 * references first and the measured curves last, on top. Each part is added only when its scene
 * flag is set, and each curve also needs its data and its display switch.
 */
#include "ui/diagrams/detail_picture.h"
#include "channel/cylinder_thermo.h"
#include "channel/engine_geometry.h"
#include "ui/diagrams/cylinder_captions.h"

namespace kestra {

namespace {

class picture_builder {
public:
    picture_builder(detail_picture& p) : p_(p) {}

    void line(QPointF from, QPointF to, int colour) { p_.paths.push_back({{from, to}, false, colour}); }

    void curve(const detail_points& points, bool closed, int colour)
    {
        p_.paths.push_back({std::vector<QPointF>(points.begin(), points.end()), closed, colour});
    }

    void text(QPointF at, const QString& text, text_anchor anchor = text_anchor::top_left)
    {
        // Empty texts are dropped, so a caption that names no cylinder, or an unknown engine
        // description, adds nothing.
        if (!text.isEmpty())
            p_.texts.push_back({at, text, anchor});
    }

    // A short stroke in the curve's colour and the text after it, 2 units higher.
    void legend(double x1, double x2, double y, int colour, const char* text)
    {
        line({x1, y}, {x2, y}, colour);
        this->text({x2 + 2, y - 2}, QString::fromLatin1(text));
    }

private:
    detail_picture& p_;
};

void draw_references(picture_builder& b, const detail_size& s)
{
    const double x0 = unrolled_left(s);
    b.line({x0, mean_line_y(s)}, {s.W - 5, mean_line_y(s)}, detail_white); // draw_refline
    // Legend positions are fixed in scale units; detail_surface shrinks the font so that each text
    // fits before the next legend stroke.
    b.legend(236, 241, 5, detail_white, legend_average);
    b.curve(circle_points(s, detail_alarm_radius), true, detail_orange); // draw_almcircle
    b.legend(106, 111, s.H - 4, detail_orange, legend_alarm);
    b.line({x0, alarm_line_y(s)}, {s.W - 5, alarm_line_y(s)}, detail_orange); // draw_almline
}

QString engine_cycle_text(int32_t enginetype)
{
    const QString stroke = stroke_description(enginetype);
    // An unknown engine type gives an empty string, which the builder then drops.
    if (stroke.isEmpty())
        return stroke;
    return stroke + QLatin1Char(' ') + QString::number(cycle_degrees(enginetype)) + QStringLiteral(" degrees");
}

// Firing positions around the circle and along the unrolled axis, the axes and the
// description of the engine.
void draw_engine(picture_builder& b, const sensor_channel& ch, const detail_size& s)
{
    const QPointF c = circle_centre(s);
    const double base = baseline_y(s);
    const std::vector<firing_mark> marks = firing_marks(ch, s);
    for (size_t k = 0; k < marks.size(); ++k) {
        const firing_mark& m = marks[k];
        b.line(c, m.spoke_end, detail_engine_colour);
        b.text(m.label_at, m.caption, text_anchor::centre);
        b.line({m.axis_x, base}, {m.axis_x, base + 1.5}, detail_black);
        // Two rows under the axis keep neighbouring captions apart: by bank on a V engine, by
        // turns otherwise.
        const bool lower = ch.CYLCONF == cylconf_v_engine ? m.bank_b : k % 2 == 1;
        b.text({m.axis_x, base + (lower ? 5.0 : 1.8)}, m.caption, text_anchor::top_centre);
    }
    // draw_xygraph: the vertical axis with its arrow head and the crank-angle axis.
    const double axis_x = s.W / 2 - 12;
    b.line({axis_x, 25}, {axis_x, base}, detail_black);
    // The two short strokes from the top of the axis, one unit to either side and two units down,
    // form the arrow head.
    b.line({axis_x, 25}, {s.W / 2 - 13, 27}, detail_black);
    b.line({axis_x, 25}, {s.W / 2 - 11, 27}, detail_black);
    // The crank-angle axis runs to W - 2, three units past the point where the last sample lies.
    b.line({axis_x, base}, {s.W - 2, base}, detail_black);
    const double end_row = base + 8.5;
    b.text({unrolled_left(s), end_row}, QStringLiteral("0 deg."), text_anchor::top_centre);
    b.text({s.W - 2, end_row},
           QString::number(cycle_degrees(ch.ENGINETYPE)) + QStringLiteral(" deg."),
           text_anchor::top_right);
    b.text({5, 3}, engine_cycle_text(ch.ENGINETYPE));
    b.text({5, 7}, cylinder_description(ch));
}

void draw_curve(picture_builder& b, const std::optional<detail_curve>& curve, int colour)
{
    if (!curve)
        return;
    b.curve(curve->circle, true, colour);
    b.curve(curve->unrolled, false, colour);
}

} // namespace

detail_picture compose_detail_picture(const detail_scene& scene, const detail_size& size)
{
    detail_picture p;
    p.size = size;
    picture_builder b(p);
    // The engine circle is added before any flag is checked, so it appears even in an empty scene.
    b.curve(circle_points(size, detail_engine_radius), true, detail_engine_colour);
    if (scene.references)
        draw_references(b, size);
    if (scene.engine && scene.channel)
        draw_engine(b, *scene.channel, size);
    // The reference circle comes after the engine spokes, so it is painted over them.
    if (scene.references)
        b.curve(circle_points(size, detail_reference_radius), true, detail_white); // draw_refcircle
    if (!scene.curves)
        return p;
    if (scene.show_relative_thermo && scene.thermo) {
        const std::optional<detail_curve> c = relative_curve(*scene.thermo, scene.scale_t, size);
        draw_curve(b, c, detail_red);
        // The legend follows the curve, so no legend appears when relative_curve refuses the
        // block.
        if (c)
            b.legend(106, 111, 5, detail_red, legend_thermo);
    }
    if (scene.show_absolute_thermo && scene.thermo && scene.channel) {
        // An alarm level the evaluation could not use (it traces it) draws no absolute curve.
        const evaluated<double> divisor = alarm_divisor(*scene.channel);
        if (divisor.ok()) {
            draw_curve(b, absolute_curve(*scene.thermo, scene.adc_offset, divisor.value, size), detail_yellow);
            b.legend(106, 111, 9, detail_yellow, legend_thermo_abs);
        }
    }
    if (scene.show_acceleration && scene.angular) {
        const std::optional<detail_curve> c = relative_curve(*scene.angular, scene.scale_a, size);
        draw_curve(b, c, detail_blue);
        if (c)
            b.legend(166, 171, 5, detail_blue, legend_angle);
    }
    return p;
}

} // namespace kestra
