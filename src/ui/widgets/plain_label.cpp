/*
 * Makes labels that show text literally, and escapes '&' so that captions keep it as plain text.
 */
#include "ui/widgets/plain_label.h"
#include <QLabel>

namespace kestra::ui {

QLabel* plain_label(const QString& text, const QString& object_name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// "A&B" becomes "A&&B", which Qt shows as A&B.
QString literal_caption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace kestra::ui
