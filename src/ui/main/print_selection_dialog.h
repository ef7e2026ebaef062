#pragma once
#include "channel/sensor_channel.h"
#include <QDialog>
#include <array>
#include <functional>

class QRadioButton;

namespace kestra {

struct station_globals;

// "Select print": which sensor system's trend chart to print. The choice is remembered for the
// next print.
class print_selection_dialog : public QDialog {
    Q_OBJECT
public:
    print_selection_dialog(const station_globals& globals, const sensor_channel_table& channels, int16_t& print_selection,
                   std::function<void(int slot)> printplot, QWidget* parent = nullptr);

private:
    int16_t& print_selection_;
    std::array<QRadioButton*, channel_count> optPrint_{};
};

} // namespace kestra
