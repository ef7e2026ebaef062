#pragma once
#include "channel/polar_block.h"
#include "channel/polar_display_listener.h"
#include "ui/diagrams/detail_picture.h"
#include "ui/diagrams/diagram_open.h"
#include <QWidget>

class QCheckBox;

namespace kestra {

class detail_surface;
struct station_settings;

// The polar detail display of one sensor system: the blocks of one engine cycle as closed
// curves around a circle with the firing positions, and unrolled over the crank angle. Redrawn
// on every block of that system and on every resize. Modeless, like the bar graph windows: a
// modal display would block the alarm window while the blocks keep arriving.
class polar_detail_window : public QWidget {
    Q_OBJECT
public:
    polar_detail_window(station_globals& globals, const station_settings& settings, const sensor_channel_table& channels,
                   QWidget* parent = nullptr);

    // Shows the window for the panel slot's system with all three curves switched on; sets
    // polar_sensor and polar_window_open. Nothing changes for a slot without a system.
    diagram_open_result open_for(int slot);

    // Before a block of the channel is copied: the scale, the engine and the mean circle, the
    // curves of the previous block gone.
    void detail_prepare(int channel);
    // After the copies are filled with a block of the given kind: the curves the check boxes
    // enable, from the blocks that arrived since the window opened.
    void draw_curves(int channel, polar_kind kind, const display_copies& copies);

    bool is_open_for(int channel) const;
    const detail_scene& scene() const { return scene_; }
    detail_surface& surface() { return *surface_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    station_globals& globals_;
    const station_settings& settings_;
    const sensor_channel_table& channels_;
    detail_scene scene_;
    detail_surface* surface_;
    QCheckBox* relative_thermo_check_;
    QCheckBox* absolute_thermo_check_;
    QCheckBox* acceleration_check_;
};

} // namespace kestra
