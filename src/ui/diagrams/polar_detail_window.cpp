/*
 * Hosts the polar detail display: a row of three curve switches above a detail_surface that paints
 * scene_. open_for records the chosen system in the station globals. is_open_for checks those
 * globals, so detail_prepare and draw_curves touch the scene only for that channel, and closeEvent
 * clears them again. For each block the listener calls detail_prepare before copying and
 * draw_curves after, and each call ends in a repaint.
 */
#include "ui/diagrams/polar_detail_window.h"
#include "channel/station_globals.h"
#include "config/station_settings.h"
#include "ui/diagrams/detail_surface.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestra {

namespace {
// Builds a check box bound by reference to one scene flag. Each toggle writes the flag and
// repaints the surface. The connection is tied to owner, and the flags passed in are members of
// owner's scene_.
QCheckBox* curve_switch(const QString& name, const QString& text, bool& flag, QWidget* owner, QWidget* surface)
{
    auto* box = new QCheckBox(text, owner);
    box->setObjectName(name);
    // The box is checked before the connection exists, so this does not write the flag; the flag
    // keeps its own starting value until the first toggle.
    box->setChecked(true);
    QObject::connect(box, &QCheckBox::toggled, owner, [&flag, surface](bool on) {
        flag = on;
        surface->update();
    });
    return box;
}
} // namespace

polar_detail_window::polar_detail_window(station_globals& globals, const station_settings& settings,
                               const sensor_channel_table& channels, QWidget* parent)
    : QWidget(parent, Qt::Window), globals_(globals), settings_(settings), channels_(channels)
{
    setObjectName(QStringLiteral("frmdetailedpic"));
    setWindowTitle(QStringLiteral("Detailed Display "));
    resize(1240, 700);

    surface_ = new detail_surface(scene_, this);
    relative_thermo_check_ = curve_switch(QStringLiteral("Chck_tsrel"), QStringLiteral("Thermosignal relative"),
                               scene_.show_relative_thermo, this, surface_);
    absolute_thermo_check_ = curve_switch(QStringLiteral("Chck_tsabs"), QStringLiteral("Thermosignal absolute"),
                               scene_.show_absolute_thermo, this, surface_);
    acceleration_check_ = curve_switch(QStringLiteral("Chck_aa"), QStringLiteral("Angular acceleration"), scene_.show_acceleration, this,
                            surface_);

    auto* switches = new QHBoxLayout;
    switches->addWidget(relative_thermo_check_);
    switches->addWidget(absolute_thermo_check_);
    switches->addWidget(acceleration_check_);
    switches->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(switches);
    layout->addWidget(surface_, 1);
}

bool polar_detail_window::is_open_for(int channel) const
{
    // polar_sensor holds slot + 1, so 0 matches no channel; channel 2 matches polar_sensor 3.
    return globals_.polar_window_open && globals_.polar_sensor == channel + 1;
}

diagram_open_result polar_detail_window::open_for(int slot)
{
    const diagram_open_result result = check_diagram_open(globals_, channels_, slot, false);
    if (result != diagram_open_result::opened)
        return result;
    // Stored one-based, to match is_open_for.
    globals_.polar_sensor = static_cast<int16_t>(slot + 1);
    globals_.polar_window_open = true;
    // On a reopen, checking a box that was off writes true to its scene flag through
    // curve_switch's handler; a box that is already checked emits no toggle.
    for (QCheckBox* box : {relative_thermo_check_, absolute_thermo_check_, acceleration_check_})
        box->setChecked(true);
    const sensor_channel& ch = channels_.at(slot);
    scene_.channel = &ch;
    // check_diagram_open passed only when slot + 1 <= sensor_count, so this comparison yields true
    // here.
    scene_.references = globals_.sensor_count >= globals_.polar_sensor;
    scene_.engine = false;
    scene_.curves = false;
    // Curves from an earlier system are dropped; nothing is drawn until detail_prepare and
    // draw_curves run for a new block.
    scene_.thermo.reset();
    scene_.angular.reset();
    setWindowTitle(diagram_caption(QStringLiteral("Detailed Display "), ch.location));
    surface_->update();
    show();
    raise();
    activateWindow();
    return result;
}

void polar_detail_window::detail_prepare(int channel)
{
    if (!is_open_for(channel))
        return;
    scene_.channel = &channels_.at(channel);
    scene_.engine = true;
    // The previous block's curves are hidden until draw_curves has the new copies.
    scene_.curves = false;
    surface_->update();
}

void polar_detail_window::draw_curves(int channel, polar_kind kind, const display_copies& copies)
{
    if (!is_open_for(channel))
        return;
    // Only the copy of the block's own kind is taken. The other kind keeps its curve from its last
    // block, so both curves can be shown together.
    if (kind == polar_kind::thermosignal)
        scene_.thermo = copies.detail_thermo;
    else
        scene_.angular = copies.detail_angular;
    // The scales and offset are read again on every block, so a change made in the scale dialog
    // shows at the next block.
    scene_.scale_t = settings_.scale_polar_t;
    scene_.scale_a = settings_.scale_polar_a;
    scene_.adc_offset = settings_.adc_offset;
    scene_.curves = true;
    surface_->update();
}

void polar_detail_window::closeEvent(QCloseEvent* event)
{
    // Clearing these makes is_open_for false for every channel, so later blocks leave the scene of
    // the closed window alone.
    globals_.polar_sensor = 0;
    globals_.polar_window_open = false;
    QWidget::closeEvent(event);
}

} // namespace kestra
