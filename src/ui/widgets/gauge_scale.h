#pragma once
#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kestra::ui {

// One coloured band of a scale. Bands follow each other from the scale minimum: a band runs from
// the end of the one before it (or the minimum) to its own end.
struct scale_section {
    double end = 0.0;
    QColor colour;
    friend bool operator==(const scale_section&, const scale_section&) = default;
};

// The numbers behind a gauge face: range, ticks, colour bands, two limit markers and the value.
// Settings that make no sense (a maximum not above the minimum, a non-finite number) are
// ignored and the previous setting stays, so a bad value from a frame never breaks the face.
class gauge_scale {
public:
    static constexpr int limit_marker_count = 2;

    bool set_maximum(double maximum);
    double maximum() const { return m_maximum; }
    bool set_minimum(double minimum);
    double minimum() const { return m_minimum; }

    // Number of major tick marks including both ends of the scale (2..50).
    bool set_major_ticks(int count);
    int major_ticks() const { return m_major_ticks; }
    double major_tick_value(int k) const;
    QString major_tick_text(int k) const;

    void set_minor_ticks(int per_major) { m_minor_ticks = per_major < 0 ? 0 : (per_major > 10 ? 10 : per_major); }
    int minor_ticks() const { return m_minor_ticks; }

    void set_sections(std::vector<scale_section> sections);
    const std::vector<scale_section>& sections() const { return m_sections; }
    bool set_section_colour(int index, const QColor& colour);
    bool set_section_end(int index, double end);

    // Markers 0 and 1; a non-finite value or clear_limit_marker removes a marker.
    bool set_limit_marker(int index, double value);
    void clear_limit_marker(int index);
    std::optional<double> limit_marker(int index) const;

    void set_value(double value) { m_value = value; }
    double value() const { return m_value; }

    // Where a value lies on the scale, 0 at the minimum and 1 at the maximum, pinned to the ends;
    // nullopt for a value that is not a number.
    std::optional<double> fraction(double value) const;

private:
    double m_minimum = 0.0;
    double m_maximum = 100.0;
    int m_major_ticks = 11;
    int m_minor_ticks = 4;
    std::vector<scale_section> m_sections;
    std::array<std::optional<double>, limit_marker_count> m_markers{};
    double m_value = 0.0;
};

} // namespace kestra::ui
