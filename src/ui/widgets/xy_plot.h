#pragma once
#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <vector>

class QPainter;

namespace kestra::ui {

// The small polar plot of a panel (`XYplot`): up to five traces of (x, y) points joined in the
// order added, over a square grid with a centre cross. Trace 0 carries the reference circle.
class xy_plot : public QWidget {
    Q_OBJECT
public:
    static constexpr int trace_count = 5;
    static constexpr int reference_trace = 0;
    // A polar curve has 256 points; a trace refuses points beyond this and traces it once.
    static constexpr std::size_t max_points = 4096;

    explicit xy_plot(const QString& object_name = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {140, 140}; }

    void set_trace(int index, const QString& name, const QColor& colour);
    QString trace_name(int index) const;
    QColor trace_colour(int index) const;
    void set_trace_visible(int index, bool visible);
    bool trace_visible(int index) const;

    void clear();
    void clear_trace(int index);
    // False for a bad trace index, a non-finite coordinate or a full trace.
    bool add_point(int index, double x, double y);
    const std::vector<QPointF>& points(int index) const;

    bool set_x_axis(double minimum, double span);
    bool set_y_axis(double minimum, double span);
    double x_min() const { return m_x_min; }
    double x_span() const { return m_x_span; }
    double y_min() const { return m_y_min; }
    double y_span() const { return m_y_span; }

    // Where a plot point lands in the widget.
    QPointF to_pixel(const QPointF& point) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct trace {
        QString name;
        QColor colour{Qt::gray};
        bool visible = true;
        bool overflow_traced = false;
        std::vector<QPointF> points;
    };
    QRectF plot_rect() const;
    // Grid, axes and the reference circle: kept as a picture until one of them changes.
    void paint_background(QPainter& p) const;
    // A trace's points where they land inside the plot area r (in a buffer reused for every
    // trace, so a repaint allocates nothing).
    const QPolygonF& pixel_line(const trace& t, const QRectF& r) const;
    void trace_changed(int index);
    bool set_axis(double& axis_min, double& axis_span, double minimum, double span);

    std::array<trace, trace_count> m_traces;
    double m_x_min = -65.0;
    double m_x_span = 130.0;
    double m_y_min = -65.0;
    double m_y_span = 130.0;

    QPixmap m_background; // the picture of paint_background at the current size
    bool m_background_valid = false;
    mutable QPolygonF m_line;
};

} // namespace kestra::ui
