/*
 * Creates a read-only QLineEdit with the given object name. Its Base colour is set to the
 * palette's Window colour, so its background matches the window around it.
 */
#include "ui/config/read_only_field.h"
#include <QLineEdit>
#include <QPalette>

namespace kestra::ui {

QLineEdit* read_only_field(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
    return e;
}

} // namespace kestra::ui
