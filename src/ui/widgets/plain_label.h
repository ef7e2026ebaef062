#pragma once
#include <QString>

class QLabel;
class QWidget;

namespace kestra::ui {

// A label that shows its text as it is, never as markup: operator and Evaluator texts (locations,
// relay texts, alarm lines) may hold '<' or '&'.
QLabel* plain_label(const QString& text, const QString& object_name, QWidget* parent);

// A typed text as the caption of a frame, tab, button or option: "&" stays "&" instead of
// marking a keyboard shortcut.
QString literal_caption(QString text);

} // namespace kestra::ui
