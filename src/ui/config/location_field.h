#pragma once
#include <QLineEdit>

namespace kestra::ui {

// The location of a Setup row: a location may hold 69 characters, more than the row has room
// for beside the port, the log path and the relay texts at the smallest screen. While the field
// is not being edited, a location wider than the field ends in "…" and the whole location is its
// tooltip; while it has the focus it scrolls as any field does.
class location_field final : public QLineEdit {
    Q_OBJECT
public:
    location_field(const QString& object_name, QWidget* parent);

    // True when the whole text shows at the field's present width.
    bool text_fits() const;
    // What the field shows while it is not being edited.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect text_rect() const;
    void follow_text();
};

} // namespace kestra::ui
