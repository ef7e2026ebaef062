#pragma once
#include <QString>

class QLabel;
class QWidget;

namespace kestra::ui {

// A label that shows its text as it is, never as markup: operator and Evaluator texts (locations,
// relay texts, alarm lines) may hold '<' or '&'.
QLabel* plain_label(const QString& text, const QString& object_name, QWidget* parent);

} // namespace kestra::ui
