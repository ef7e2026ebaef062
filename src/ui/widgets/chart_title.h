#pragma once
#include <QString>

class QFontMetrics;

namespace kestra::ui {

// The title of a chart in `width` pixels. A title "N: location" keeps its "N:" whatever the
// width, so the operator always sees which system a chart is: the location gives way, ending
// in "…".
QString chart_title_text(const QString& title, const QFontMetrics& metrics, int width);

} // namespace kestra::ui
