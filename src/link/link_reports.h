#pragma once
#include <QString>
#include <cstdint>

namespace kestra {

// What a status evaluation leaves on the channel's panel.
struct status_display {
    bool alarm_lamp = false;
    bool prealarm_lamp = false;
    bool ready_lamp = false;
    // While the Evaluator's alarm inhibit runs, its labels and remaining time take the place of
    // the alarm relay labels.
    bool inhibit_active = false;
    int32_t inhibit_remaining = 0;
};

// Where the Evaluator link shows what it learnt: the operator's status text, the status bar and
// the channel's panel. The link decides what to show and when; the owner of the panels decides
// how. Each call that touches a panel is one complete change of it.
class link_reports {
public:
    virtual ~link_reports() = default;

    // One line of the status text, stamped with the date and time of now.
    virtual void status_line(const QString& text) = 0;
    // A burst of status lines follows: drop the oldest text beyond its bound first.
    virtual void trim_status_text() = 0;
    // The status bar text that all channels share; empty clears it.
    virtual void status_bar(const QString& text) = 0;

    // The speed limits of the Evaluator's parameter set, for the speed gauge's scale and markers.
    virtual void speed_limits(int channel, int32_t rated_speed, int32_t overspeed) = 0;
    // The outcome of a status evaluation: lamps and alarm relay / inhibit labels.
    virtual void status_shown(int channel, const status_display& shown) = 0;
    // The Evaluator fell silent: curve traces off, instruments to zero, lamps off.
    virtual void connection_lost(int channel) = 0;
    // A whole parameter set was decoded into the channel's record.
    virtual void parameters_decoded(int /*channel*/) {}
};

} // namespace kestra
