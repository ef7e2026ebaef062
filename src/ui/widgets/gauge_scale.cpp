/*
 * Holds a gauge's range, major tick count, coloured sections and limit markers. Its setters refuse
 * bad input and return false, leaving the old value. fraction maps a value to 0..1 of the range
 * for the painters, and the tick helpers give each major tick's value and label.
 */
#include "ui/widgets/gauge_scale.h"

#include "ui/widgets/instrument_style.h"

#include <algorithm>
#include <cmath>

namespace kestra::ui {

namespace {
constexpr int max_major_ticks = 50;
constexpr std::size_t max_sections = 16;
} // namespace

bool gauge_scale::set_maximum(double maximum)
{
    // Both range setters keep minimum below maximum, so moving a range needs the right order.
    // Example: to go from 0..100 to 200..300, set the maximum first; setting the minimum to 200
    // first fails against the maximum of 100.
    if (!std::isfinite(maximum) || maximum <= m_minimum)
        return false;
    m_maximum = maximum;
    return true;
}

bool gauge_scale::set_minimum(double minimum)
{
    if (!std::isfinite(minimum) || minimum >= m_maximum)
        return false;
    m_minimum = minimum;
    return true;
}

bool gauge_scale::set_major_ticks(int count)
{
    // At least 2, so the tick step's divisor is never zero.
    if (count < 2 || count > max_major_ticks)
        return false;
    m_major_ticks = count;
    return true;
}

double gauge_scale::major_tick_value(int k) const
{
    // Example: over 0..1000 with 11 ticks, k = 3 gives 300.
    return m_minimum + (m_maximum - m_minimum) * k / (m_major_ticks - 1);
}

QString gauge_scale::major_tick_text(int k) const
{
    // Whole numbers when every tick falls on one (120 over 13 ticks, 4000 over 9); otherwise one
    // decimal, enough for the scales the panels use.
    const double step = (m_maximum - m_minimum) / (m_major_ticks - 1);
    // The 1e-9 tolerance absorbs floating-point error. Example: 0..1000 over 11 ticks steps by 100
    // and gets whole numbers; 0..1 over 11 steps by 0.1 and gets one decimal.
    const bool whole = std::abs(step - std::nearbyint(step)) < 1e-9
                       && std::abs(m_minimum - std::nearbyint(m_minimum)) < 1e-9;
    return instrument_style::fixed_text(major_tick_value(k), whole ? 0 : 1);
}

void gauge_scale::set_sections(std::vector<scale_section> sections)
{
    // Truncation comes before the non-finite ends are dropped, so fewer than 16 sections may
    // remain even when 16 finite ones were among those given.
    if (sections.size() > max_sections)
        sections.resize(max_sections);
    std::erase_if(sections, [](const scale_section& s) { return !std::isfinite(s.end); });
    m_sections = std::move(sections);
}

bool gauge_scale::set_section_colour(int index, const QColor& colour)
{
    if (index < 0 || index >= static_cast<int>(m_sections.size()))
        return false;
    m_sections[static_cast<std::size_t>(index)].colour = colour;
    return true;
}

bool gauge_scale::set_section_end(int index, double end)
{
    if (index < 0 || index >= static_cast<int>(m_sections.size()) || !std::isfinite(end))
        return false;
    m_sections[static_cast<std::size_t>(index)].end = end;
    return true;
}

bool gauge_scale::set_limit_marker(int index, double value)
{
    if (index < 0 || index >= limit_marker_count)
        return false;
    // A non-finite value clears the marker and reports false.
    if (!std::isfinite(value)) {
        m_markers[static_cast<std::size_t>(index)].reset();
        return false;
    }
    m_markers[static_cast<std::size_t>(index)] = value;
    return true;
}

void gauge_scale::clear_limit_marker(int index)
{
    if (index >= 0 && index < limit_marker_count)
        m_markers[static_cast<std::size_t>(index)].reset();
}

std::optional<double> gauge_scale::limit_marker(int index) const
{
    if (index < 0 || index >= limit_marker_count)
        return std::nullopt;
    // An index out of range reads as an unset marker.
    return m_markers[static_cast<std::size_t>(index)];
}

std::optional<double> gauge_scale::fraction(double value) const
{
    if (std::isnan(value))
        return std::nullopt;
    // Values outside the range clamp to the scale's ends (an infinity too); only NaN gives no
    // fraction.
    return std::clamp((value - m_minimum) / (m_maximum - m_minimum), 0.0, 1.0);
}

} // namespace kestra::ui
