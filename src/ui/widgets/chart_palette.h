#pragma once
#include <QColor>

namespace kestra::ui {

// The colours a trend chart is painted in: the dark instrument face on the screen, paper and
// ink on a printed page. The traces keep their own colours on the screen; on paper each is drawn
// as ink of its hue, since a light trace (the white one above all) vanishes on white.
struct chart_palette {
    QColor ground;      // around the plot: title, scales and legend
    QColor plot_ground;
    QColor text;
    QColor dim_text;    // the text of a chart whose system is not running
    QColor tick;
    QColor grid;
    QColor frame;       // the line round the plot
    bool traces_as_ink = false;
    // The width of traces, grid and frame in the painter's units; 0 is one device pixel, which
    // is a line on a screen but a hair on a 1200 dpi printer.
    qreal line_width = 0;

    // How a trace of this colour is drawn.
    QColor trace(const QColor& colour) const;

    static const chart_palette& screen();
    static const chart_palette& print();
};

// A colour dark enough to read as a line on white paper (grey value at most ink_grey_limit): an
// already dark colour stays as it is, a coloured one keeps its hue and gets darker, a grey one
// (white too) becomes near black.
inline constexpr int ink_grey_limit = 110;
QColor ink_colour(const QColor& colour);

} // namespace kestra::ui
