#pragma once
#include <QLabel>

namespace kestra::ui {

// A one-line plain-text label that takes the width its layout gives and shows what does not
// fit as "…", with the whole text as its tooltip: a long operator text (a relay caption may hold
// 69 characters) can neither widen the panel nor push the instruments beside it.
class elided_label : public QLabel {
    Q_OBJECT
public:
    elided_label(const QString& text, const QString& object_name, QWidget* parent);

    void set_full_text(const QString& text);
    // What the label shows at its present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestra::ui
