/*
 * Fits a chart title into a pixel width. A title that fits is returned unchanged; otherwise it is
 * elided on the right. A leading "N:" prefix is kept whole and only the rest is elided, e.g. "3:
 * North pump house" becoming "3: North…".
 */
#include "ui/widgets/chart_title.h"
#include <QFontMetrics>
#include <QRegularExpression>

namespace kestra::ui {

QString chart_title_text(const QString& title, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(title) <= width)
        return title;
    // Captures the digits, the colon and any spaces as the prefix; DotMatchesEverything lets the
    // rest span line breaks.
    static const QRegularExpression numbered(QStringLiteral("^(\\d+:\\s*)(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = numbered.match(title);
    if (!m.hasMatch())
        return metrics.elidedText(title, Qt::ElideRight, width);
    const QString number = m.captured(1);
    // Can be negative when the prefix alone is too wide, hence the clamp to 0.
    const int rest = width - metrics.horizontalAdvance(number);
    const QString location = metrics.elidedText(m.captured(2), Qt::ElideRight, std::max(0, rest));
    // Too narrow for even the ellipsis: the number alone.
    return location.isEmpty() ? number.trimmed() : number + location;
}

} // namespace kestra::ui
