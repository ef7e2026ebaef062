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
    Text_status_ = new QPlainTextEdit(this);
    Text_status_->setObjectName(QStringLiteral("Text_status"));
    Text_status_->setReadOnly(true);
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
    layout->addWidget(Text_status_);
    layout->addLayout(buttons);
    resize(900, 600);
    refresh();
}

void status_text_window::refresh()
{
    QString text = status_.text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text_status_->setPlainText(text);
    Text_status_->verticalScrollBar()->setValue(Text_status_->verticalScrollBar()->maximum());
}

QString status_text_window::shown_text() const { return Text_status_->toPlainText(); }

} // namespace kestra
