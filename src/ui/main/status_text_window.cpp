/*
 * A dialog showing a read-only copy of the status text, with Refresh to re-read it and Close to
 * accept. The text is taken from the status object at construction and on each Refresh; between
 * those calls the box keeps its last copy.
 */
#include "ui/main/status_text_window.h"
#include "station/status_text.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestra {

status_text_window::status_text_window(const status_text& status, QWidget* parent) : QDialog(parent), status_(status)
{
    setObjectName(QStringLiteral("frmstatustext"));
    setWindowTitle(QStringLiteral("Status window"));
    status_box_ = new QPlainTextEdit(this);
    status_box_->setObjectName(QStringLiteral("Text_status"));
    status_box_->setReadOnly(true);
    auto* Cmdrefresh = new QPushButton(QStringLiteral("Refresh"), this);
    Cmdrefresh->setObjectName(QStringLiteral("Cmdrefresh"));
    auto* Cmdclose = new QPushButton(QStringLiteral("Close"), this);
    Cmdclose->setObjectName(QStringLiteral("Cmdclose"));
    connect(Cmdrefresh, &QPushButton::clicked, this, &status_text_window::refresh);
    connect(Cmdclose, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Cmdrefresh);
    buttons->addWidget(Cmdclose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_box_);
    layout->addLayout(buttons);
    resize(900, 600);
    // Fills the box once, after the layout is built.
    refresh();
}

void status_text_window::refresh()
{
    QString text = status_.text();
    // Turns each CRLF line end into a single break, so the edit shows no doubled or stray line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    status_box_->setPlainText(text);
    // Scrolls to the bottom, so the end of the text is in view after each refresh.
    status_box_->verticalScrollBar()->setValue(status_box_->verticalScrollBar()->maximum());
}

// Returns the box's copy, as of the last refresh, not the live status text.
QString status_text_window::shown_text() const { return status_box_->toPlainText(); }

} // namespace kestra
