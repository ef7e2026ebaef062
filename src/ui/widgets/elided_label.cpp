/*
 * A QLabel that keeps the full text as its text and tooltip but paints only the part that fits its
 * contents width, elided on the right.
 */
#include "ui/widgets/elided_label.h"
#include <QPainter>
#include <QStyle>

namespace kestra::ui {

elided_label::elided_label(const QString& text, const QString& object_name, QWidget* parent) : QLabel(parent)
{
    setObjectName(object_name);
    setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy keeps the text's width from widening the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    set_full_text(text);
}

void elided_label::set_full_text(const QString& text)
{
    setText(text);
    setToolTip(text);
    update();
}

QString elided_label::shown_text() const
{
    // Worked out on every call from the present contents width, so it follows resizes.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void elided_label::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Replaces QLabel's own painting, keeping the label's alignment, palette and enabled look.
    style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shown_text(),
                          foregroundRole());
}

} // namespace kestra::ui
