#pragma once
#include "channel/polar_block.h"
#include "channel/sensor_channel.h"
#include "ui/diagrams/detail_geometry.h"
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace kestra {

// What the polar detail display shows at the moment; the picture is composed from it at
// whatever size the window has.
struct detail_scene {
    const sensor_channel* channel = nullptr; // engine parameters of the shown system
    bool references = false;                 // mean and alarm circles and lines
    bool engine = false;                     // a block arrived: firing positions, axes, description
    bool curves = false;                     // the last block drew its curves
    std::optional<sample_block> thermo;      // blocks of the shown system since the window opened
    std::optional<sample_block> angular;
    bool show_relative_thermo = true;
    bool show_absolute_thermo = true;
    bool show_acceleration = true;
    double scale_t = 0;
    double scale_a = 0;
    int adc_offset = 479;
};

// Colours of the picture (0xBBGGRR).
inline constexpr int detail_red = 0x0000FF;
inline constexpr int detail_yellow = 0x00FFFF;
inline constexpr int detail_blue = 0xFF0000;
inline constexpr int detail_orange = 0x0080FF;
inline constexpr int detail_white = 0xFFFFFF;
inline constexpr int detail_black = 0x000000;
inline constexpr int detail_engine_colour = 0x404040;

enum class text_anchor { top_left, centre, top_centre, top_right };

struct picture_text {
    QPointF at;
    QString text;
    text_anchor anchor = text_anchor::top_left;
};

struct picture_path {
    std::vector<QPointF> points;
    bool closed = false;
    int colour = detail_black;
};

// The picture in scale units: lines and curves in drawing order (a line is a path of two
// points), then the texts, all black.
struct detail_picture {
    detail_size size;
    std::vector<picture_path> paths;
    std::vector<picture_text> texts;
};

detail_picture compose_detail_picture(const detail_scene& scene, const detail_size& size);

// The legend texts, for the fit of the text size.
inline constexpr char legend_thermo[] = "Thermosignal rel. to average value";
inline constexpr char legend_thermo_abs[] = "Thermosignal in % Alarmlevel";
inline constexpr char legend_angle[] = "Angular acceleration rel. to average value";
inline constexpr char legend_average[] = "average value";
inline constexpr char legend_alarm[] = "Thermosignal 100% Alarmlevel";

} // namespace kestra
