#pragma once
#include <QString>

class QLineEdit;
class QWidget;

namespace kestra::ui {

// A field that shows what an Evaluator reported: nobody types into it, so it is drawn on the
// window's ground as a disabled field is, while its text stays as dark and as selectable as
// in any field.
QLineEdit* read_only_field(QWidget* parent, const QString& name);

} // namespace kestra::ui
