#pragma once
#include <QByteArray>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

namespace kestra::test {

// What a plot's SVG shows along its time axis: the framed plot area, where each comment or
// marker sits and the time labels read left to right.
struct plot_svg {
    QRect plot;
    std::vector<int> marks;  // x of each mark's tip, in the order they were drawn
    QStringList time_labels; // only those wholly right of the plot's left edge
};

// The generator writes each fill as a group around its shapes: the plot's frame is the one rect
// not filled, and marks are the only paths.
inline plot_svg read_plot_svg(const QByteArray& svg)
{
    plot_svg out;
    struct label {
        double x; // where the text starts
        double y;
        QString text;
    };
    std::vector<label> labels;
    std::vector<QString> fills;
    static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
    static const QRegularExpression move(QStringLiteral("^M(-?[\\d.]+),"));
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("g") && !fills.empty())
            fills.pop_back();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto number = [&](const char* name) { return a.value(QString::fromLatin1(name)).toDouble(); };
        if (xml.name() == QStringLiteral("g")) {
            fills.push_back(a.value(QStringLiteral("fill")).toString());
        } else if (xml.name() == QStringLiteral("rect") && !fills.empty() && fills.back() == QStringLiteral("none")) {
            // Drawn one pixel outside the plot on its top and left.
            out.plot = QRect(int(number("x")) + 1, int(number("y")) + 1, int(number("width")) - 1, int(number("height")) - 1);
        } else if (xml.name() == QStringLiteral("path")) {
            const QRegularExpressionMatch m = move.match(a.value(QStringLiteral("d")));
            if (m.hasMatch())
                out.marks.push_back(qRound(m.captured(1).toDouble()));
        } else if (xml.name() == QStringLiteral("text")) {
            const double x = number("x");
            const double y = number("y");
            const QString text = xml.readElementText().trimmed();
            if (clock.match(text).hasMatch())
                labels.push_back({x, y, text});
        }
    }
    std::sort(labels.begin(), labels.end(), [](const label& l, const label& r) { return l.x < r.x; });
    for (const label& l : labels)
        if (l.y > out.plot.bottom() && l.x >= out.plot.left())
            out.time_labels << l.text;
    return out;
}

} // namespace kestra::test
