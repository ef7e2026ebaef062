#include "ui/main/panel_row_split.h"
#include <algorithm>

namespace kestra {

namespace {
// Below this a chart is a strip with no room for its plot.
constexpr int chart_floor = 40;
} // namespace

panel_row split_panel_row(int row_height, int frame_full, int frame_least, int chart_least, int gaps)
{
    const int room = row_height - gaps;
    const int frame = std::clamp(room - chart_least, std::min(frame_least, frame_full), frame_full);
    return {frame, std::max(chart_floor, room - frame)};
}

} // namespace kestra
