/*
 * Builds the View menu: two top-level actions, one submenu per system slot whose four actions pass
 * the slot index to their handler, and a Lock action only when a lock handler is set. The submenus
 * are returned so the caller can enable the installed systems.
 */
#include "ui/main/view_menu.h"
#include "ui/widgets/indexed_name.h"
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kestra {

namespace {
// Adds one named action and connects it with the menu as context, so the connection ends when the
// menu is destroyed.
QAction* add(QMenu& menu, const QString& text, const QString& name, std::function<void()> act)
{
    QAction* a = menu.addAction(text);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, &menu, std::move(act));
    return a;
}
} // namespace

std::array<QMenu*, channel_count> add_view_menu(QMenuBar& bar, const view_menu_handlers& h)
{
    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("view"));
    add(*view, QStringLiteral("&Status window"), QStringLiteral("status_window"), h.status_window)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    add(*view, QStringLiteral("Software &info"), QStringLiteral("software_info"), h.software_info);
    view->addSeparator();
    // Value-initialised to null pointers; the loop fills every slot.
    std::array<QMenu*, channel_count> systems{};
    for (int i = 0; i < channel_count; ++i) {
        // One-based for display: slot 0 is "System 1", and the "&" makes the digit its mnemonic.
        const QString n = QString::number(i + 1);
        QMenu* system = view->addMenu(QStringLiteral("System &") + n);
        system->setObjectName(ui::indexed_name("system_menu", i));
        // Ctrl+1 .. Ctrl+6: the chart hold, the one action an operator wants in a hurry.
        add(*system, QStringLiteral("&Hold chart"), ui::indexed_name("hold_chart", i), [h, i] { h.hold_chart(i); })
            ->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
        // Each lambda captures the handlers by value, so the std::function objects stay valid
        // after add_view_menu returns, whatever happens to the caller's struct.
        add(*system, QStringLiteral("&Detail display"), ui::indexed_name("detail_display", i), [h, i] { h.detail_display(i); });
        add(*system, QStringLiteral("&Switch Tsig/Teff digits"), ui::indexed_name("switch_thermo_digits", i),
            [h, i] { h.switch_thermo_digits(i); });
        add(*system, QStringLiteral("&Restart alarm inhibit..."), ui::indexed_name("restart_inhibit", i),
            [h, i] { h.restart_inhibit(i); });
        systems[static_cast<size_t>(i)] = system;
    }
    // Last, so the keyboard's way to the entries above stays as it was.
    if (h.lock) {
        // An empty lock std::function leaves out the separator and the action.
        view->addSeparator();
        add(*view, QStringLiteral("&Lock"), QStringLiteral("lock_screen"), h.lock)->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    }
    return systems;
}

} // namespace kestra
