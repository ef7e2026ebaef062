/*
 * Builds the two information dialogs from fixed labels. About shows product, version and date and
 * closes on any click or key. Software info shows the same facts as a form and closes with OK.
 */
#include "ui/main/info_windows.h"
#include "ui/widgets/window_fonts.h"
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra {

namespace {
// Creates a label owned by parent and gives it an object name, so it can be found with findChild.
QLabel* named_label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

about_dialog::about_dialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    QLabel* product = named_label(QString::fromLatin1(product_label), "lblProductName", this);
    // The product line takes its size from the about_product text role, based on the dialog's own
    // font.
    product->setFont(ui::role_font(font(), ui::text_role::about_product));
    layout->addWidget(product);
    // Version and release date share one line, four spaces apart.
    layout->addWidget(named_label(QString::fromLatin1(version_text) + QStringLiteral("    ") + QString::fromLatin1(release_date),
                                  "Lblversion", this));
    layout->addWidget(named_label(QStringLiteral("Engine monitoring station for up to six sensor systems."), "lbllogo", this));
    // A 30-pixel margin on every side.
    layout->setContentsMargins(30, 30, 30, 30);
}

// Both handlers accept, so exec returns Accepted however About is closed, even by Escape.
void about_dialog::mousePressEvent(QMouseEvent*) { accept(); }
void about_dialog::keyPressEvent(QKeyEvent*) { accept(); }

software_info_dialog::software_info_dialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frmlog"));
    setWindowTitle(QStringLiteral("Software info"));
    auto* layout = new QVBoxLayout(this);
    QFont head = font();
    // The headline is the dialog's font in bold.
    head.setBold(true);
    QLabel* headline = new QLabel(QStringLiteral("Orvana / Kestra Data Logger Info"), this);
    headline->setFont(head);
    layout->addWidget(headline);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Type:"), named_label(QStringLiteral("six systems"), "Lbllogtype", this));
    form->addRow(QStringLiteral("Version:"), named_label(QString::fromLatin1(version_text), "Lblversion", this));
    form->addRow(QStringLiteral("Date:"), named_label(QString::fromLatin1(release_date), "Lbldate", this));
    form->addRow(QStringLiteral("developed by:"), named_label(QStringLiteral("Kestra station team"), "Lbldev", this));
    form->addRow(QStringLiteral("programmed by:"), named_label(QStringLiteral("Kestra station team"), "Lblprog", this));
    layout->addLayout(form);
    auto* Cmd_ok = new QPushButton(QStringLiteral("OK"), this);
    Cmd_ok->setObjectName(QStringLiteral("Cmd_ok"));
    // OK accepts the dialog; it is placed at the right under the form.
    connect(Cmd_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Cmd_ok, 0, Qt::AlignRight);
}

} // namespace kestra
