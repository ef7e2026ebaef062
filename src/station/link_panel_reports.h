#pragma once
#include "link/link_reports.h"

namespace kestra {

class clock;
class status_text;
struct station_panels;

// Shows the Evaluator link's reports on the station's panel models and status text; every panel
// it writes is marked changed, so the window repaints it.
class link_panel_reports final : public link_reports {
public:
    link_panel_reports(station_panels& panels, status_text& status, const clock& clk);

    void status_line(const QString& text) override;
    void trim_status_text() override;
    void status_bar(const QString& text) override;
    void speed_limits(int channel, int32_t rated_speed, int32_t overspeed) override;
    void status_shown(int channel, const status_display& shown) override;
    void connection_lost(int channel) override;

private:
    station_panels& panels_;
    status_text& status_;
    const clock& clock_;
};

} // namespace kestra
