/*
 * A QLineEdit that draws its own shortened text while it lacks the focus and the text is too wide.
 * The text is cut at the right with "…", and the whole text becomes the tooltip. text_rect
 * reproduces the rectangle in which QLineEdit places its text. The fit test, the elision and the
 * painting therefore all measure against one width. follow_text runs on every text change and
 * every resize, so the tooltip follows both.
 */
#include "ui/config/location_field.h"
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kestra::ui {

namespace {
// The room QLineEdit keeps between its contents rectangle and its text.
constexpr int text_side_margin = 2;
constexpr int text_top_margin = 1;
} // namespace

location_field::location_field(const QString& object_name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(object_name);
    connect(this, &QLineEdit::textChanged, this, &location_field::follow_text);
}

QRect location_field::text_rect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Starts from the style's contents rectangle for this field, then removes any text margins set
    // on the widget.
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    return contents.adjusted(text_side_margin, text_top_margin, -text_side_margin, -text_top_margin);
}

// Compares the text's pixel advance in the current font with the usable width.
bool location_field::text_fits() const { return fontMetrics().horizontalAdvance(text()) <= text_rect().width(); }

QString location_field::shown_text() const
{
    return text_fits() ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, text_rect().width());
}

// An empty tooltip removes it once the text fits again.
void location_field::follow_text() { setToolTip(text_fits() ? QString() : text()); }

void location_field::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    follow_text();
}

void location_field::paintEvent(QPaintEvent* event)
{
    // With the focus, or when everything fits, QLineEdit paints as usual, with its own cursor and
    // scrolling.
    if (hasFocus() || text_fits()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Draws the same frame and background QLineEdit would, so only the text differs.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = text_rect();
    const QFontMetrics fm = fontMetrics();
    // Placed where QLineEdit places its own text, so the field does not jump when it gets the focus.
    const int top = r.y() + (r.height() - fm.height() + 1) / 2;
    // Uses the Text colour of the Disabled group when the field is disabled, otherwise of the
    // Active group.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(QPoint(r.x(), top + fm.ascent()), shown_text());
}

} // namespace kestra::ui
