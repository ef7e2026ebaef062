/*
 * Lets the operator pick one sensor slot and prints its chart. Each radio button writes its index
 * straight into the caller's print_selection. That value outlives the dialog, so the choice
 * carries to the next opening. OK hands the stored index to printplot and then closes the dialog.
 */
#include "ui/main/print_selection_dialog.h"
#include "channel/station_globals.h"
#include "ui/widgets/indexed_name.h"
#include "ui/widgets/plain_label.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestra {

print_selection_dialog::print_selection_dialog(const station_globals& globals, const sensor_channel_table& channels, int16_t& print_selection,
                               std::function<void(int slot)> printplot, QWidget* parent)
    : QDialog(parent), print_selection_(print_selection)
{
    setObjectName(QStringLiteral("frmselectprint"));
    setWindowTitle(QStringLiteral("Select print"));
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < channel_count; ++i) {
        auto* o = new QRadioButton(ui::literal_caption(QStringLiteral("Sensor ") + QString::number(i + 1) + QStringLiteral(":   ") + channels[i].location), this);
        o->setObjectName(ui::indexed_name("optPrint", i));
        // Only slots below globals.sensor_count can be picked. The rest are listed but greyed out.
        o->setEnabled(i < globals.sensor_count);
        // The choice is written through on each click, not on OK. A click followed by Cancel
        // therefore still changes the remembered selection.
        connect(o, &QRadioButton::clicked, this, [this, i] { print_selection_ = static_cast<int16_t>(i); });
        optPrint_[static_cast<size_t>(i)] = o;
        layout->addWidget(o);
    }
    // A remembered value outside the channel range leaves every button unchecked.
    if (is_channel_index(print_selection_))
        optPrint_[static_cast<size_t>(print_selection_)]->setChecked(true);

    auto* Cmd_ok = new QPushButton(QStringLiteral("OK"), this);
    Cmd_ok->setObjectName(QStringLiteral("Cmd_ok"));
    auto* cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    // printplot is captured by value. An empty function prints nothing, but OK still accepts the
    // dialog.
    connect(Cmd_ok, &QPushButton::clicked, this, [this, printplot] {
        if (printplot)
            printplot(print_selection_);
        accept();
    });
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Cmd_ok);
    buttons->addWidget(cmd_cancel);
    layout->addLayout(buttons);
}

} // namespace kestra
