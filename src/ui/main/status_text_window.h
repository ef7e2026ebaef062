#pragma once
#include <QDialog>

class QPlainTextEdit;

namespace kestra {

class status_text;

// "Status window": a large copy of the status text, taken on opening and on "Refresh" only.
class status_text_window : public QDialog {
    Q_OBJECT
public:
    explicit status_text_window(const status_text& status, QWidget* parent = nullptr);
    void refresh();
    QString shown_text() const;

private:
    const status_text& status_;
    QPlainTextEdit* status_box_;
};

} // namespace kestra
