#pragma once
#include "channel/curve_evaluation.h"
#include "channel/polar_display_listener.h"
#include "channel/polar_sample_matrix.h"
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/station_settings.h"
#include <array>
#include <cstdint>

namespace kestra {

// Evaluates each complete polar block the frame decoder stores: the panel's polar curve, the
// sample matrices, the diagram windows' copies and refreshes, and the per-cylinder values of the
// record that the gateway sends. An arithmetic fault (a tick count rounding to 0, a divisor of
// 0, an absurd parameter or sample) is traced as "error: disp thermosignal " or
// "error: disp angular " with its cause; the record then keeps its previous per-cylinder values.
//
// The table, the globals and the settings are the station's own and must outlive the evaluator;
// settings changed at run time (the polar scales) take effect with the next block.
class polar_evaluator : public curve_evaluation {
public:
    polar_evaluator(sensor_channel_table& channels, const station_globals& globals, const station_settings& settings);

    // The panels and windows to tell; nullptr tells nobody (the results are still computed).
    void set_listener(polar_display_listener* listener);

    void disp_thermosignal(int channel) override;
    void disp_angular(int channel) override;

    const sample_matrix& thermo_matrix() const { return thermo_matrix_; }
    const sample_matrix& angular_matrix() const { return angular_matrix_; }
    const display_copies& copies() const { return copies_; }

private:
    void evaluate_block(int channel, polar_kind kind);
    void refresh_bars(int channel, polar_kind kind);
    void report_cylinder_count(int channel, polar_kind kind);

    sensor_channel_table& channels_;
    const station_globals& globals_;
    const station_settings& settings_;
    polar_display_listener silent_;
    polar_display_listener* listener_ = &silent_;
    sample_matrix thermo_matrix_;
    sample_matrix angular_matrix_;
    display_copies copies_;
    // Per channel the NUMZYL above 24 already traced, 0 for none.
    std::array<int32_t, channel_count> numzyl_reported_{};
};

} // namespace kestra
