/*
 * A separate window listing the alarm list's rows newest first, all systems or one, with buttons
 * to acknowledge the selected row or its system and to silence the sound. The table is rebuilt
 * from alarm_list on each changed signal and each filter change; every row keeps its system, alarm
 * id and state in item roles, so actions and colours read those rather than cell text. A flash
 * timer toggles red_ while any alarm is unacknowledged, repainting the rows and playing the sound
 * on red phases while the list sounds and the globals do not mark the alarm window open.
 */
#include "ui/alarm/alarm_list_window.h"
#include "alarms/alarm_list.h"
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "platform/clock.h"
#include "ui/alarm/alarm_sound.h"
#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kestra {

namespace {

// column_count is last, so it counts the columns and sizes the cell arrays.
enum column { col_system, col_text, col_raised, col_cleared, col_state, column_count };

// Where the row's alarm is kept, so the row can be acknowledged whatever the sorting.
constexpr int system_role = Qt::UserRole;
// Alarm id and system are kept on the system column's item only.
constexpr int alarm_id_role = Qt::UserRole + 1;
// The state is kept on every cell of the row; paint_rows reads it from column 0.
constexpr int state_role = Qt::UserRole + 2;

const QColor alarm_red(220, 0, 0);
const QColor cleared_amber(255, 191, 0);

// An invalid time gives an empty cell, e.g. the Cleared column of an alarm still active.
QString stamp(const QDateTime& t) { return t.isValid() ? date_text(t) + QLatin1Char(' ') + time_text(t) : QString(); }

QString state_text(alarm_state s)
{
    switch (s) {
    case alarm_state::active_unacknowledged: return QStringLiteral("active, unacknowledged");
    case alarm_state::active_acknowledged: return QStringLiteral("active, acknowledged");
    case alarm_state::cleared_unacknowledged: return QStringLiteral("cleared, unacknowledged");
    case alarm_state::normal: break;
    }
    // Normal is also what any value outside the listed states shows.
    return QStringLiteral("normal");
}

// The highlight would hide the state's colour of the selected row: it keeps its colours and the
// selection shows as a black frame above and below it.
class framed_selection_delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Painting the cell as unselected keeps the state's background and ink under the
        // selection.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);
        if (!(option.state & QStyle::State_Selected))
            return;
        painter->save();
        painter->setPen(QPen(Qt::black, 3));
        // Moving each line one pixel inward keeps most of the 3-pixel pen inside the row's
        // rectangle.
        painter->drawLine(option.rect.topLeft() + QPoint(0, 1), option.rect.topRight() + QPoint(0, 1));
        painter->drawLine(option.rect.bottomLeft() - QPoint(0, 1), option.rect.bottomRight() - QPoint(0, 1));
        painter->restore();
    }
};

} // namespace

alarm_list_window::alarm_list_window(alarm_list& alarms, const station_globals& globals, QWidget* parent)
    : QWidget(parent, Qt::Window), alarms_(alarms), globals_(globals)
{
    setObjectName(QStringLiteral("AlarmList"));
    setWindowTitle(QStringLiteral("Alarm list"));
    // Shown on every new alarm over whatever the operator works in: the keys stay there.
    setAttribute(Qt::WA_ShowWithoutActivating);

    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("sound_warning"));
    warning_->setStyleSheet(QStringLiteral("QLabel { background: #ffbf00; color: black; font-weight: bold; padding: 4px; }"));
    warning_->setWordWrap(true);
    warning_->hide();

    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("system_filter"));
    // Data 0 stands for all systems; refill and acknowledge_selected_system treat 0 as no filter.
    filter_->addItem(QStringLiteral("All systems"), 0);
    for (int n = 1; n <= channel_count; ++n)
        filter_->addItem(QStringLiteral("System ") + QString::number(n), n);
    connect(filter_, &QComboBox::currentIndexChanged, this, &alarm_list_window::refill);

    table_ = new QTableWidget(0, column_count, this);
    table_->setObjectName(QStringLiteral("alarm_table"));
    table_->setHorizontalHeaderLabels({QStringLiteral("System"), QStringLiteral("Alarm"), QStringLiteral("Raised"),
                                       QStringLiteral("Cleared"), QStringLiteral("State")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(col_text, QHeaderView::Stretch);
    table_->setColumnWidth(col_system, 220);
    table_->setColumnWidth(col_raised, 150);
    table_->setColumnWidth(col_cleared, 150);
    table_->setColumnWidth(col_state, 180);
    table_->setItemDelegate(new framed_selection_delegate(table_));

    ack_row_ = new QPushButton(QStringLiteral("&Acknowledge"), this);
    ack_row_->setObjectName(QStringLiteral("ack_row"));
    connect(ack_row_, &QPushButton::clicked, this, &alarm_list_window::acknowledge_selected);
    ack_system_ = new QPushButton(QStringLiteral("Acknowledge s&ystem"), this);
    ack_system_->setObjectName(QStringLiteral("ack_system"));
    connect(ack_system_, &QPushButton::clicked, this, &alarm_list_window::acknowledge_selected_system);
    silence_ = new QPushButton(QStringLiteral("&Silence"), this);
    silence_->setObjectName(QStringLiteral("silence"));
    // Silence goes straight to the alarm list; its sounding state then enables or disables the
    // button on the next refill.
    connect(silence_, &QPushButton::clicked, &alarms_, &alarm_list::silence);
    // None is a default button: Enter alone acknowledges nothing.
    for (QPushButton* b : {ack_row_, ack_system_, silence_})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Show:"), this));
    top->addWidget(filter_);
    top->addStretch(1);
    top->addWidget(silence_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ack_row_);
    bottom->addWidget(ack_system_);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning_);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);

    flash_timer_ = new QTimer(this);
    flash_timer_->setInterval(flash_ms);
    connect(flash_timer_, &QTimer::timeout, this, &alarm_list_window::flash_tick);
    sound_ = new alarm_sound(this);

    connect(&alarms_, &alarm_list::changed, this, &alarm_list_window::refill);
    // On rearms the sound and off stops it; playing itself happens only in flash_tick.
    connect(&alarms_, &alarm_list::sound_wanted, this, [this](bool on) {
        if (on)
            sound_->rearm();
        else
            sound_->stop();
    });
    // 20 rows and more at 1272 x 937.
    resize(1000, 26 * table_->verticalHeader()->defaultSectionSize() + 140);
    refill();
}

void alarm_list_window::show_without_focus()
{
    // Refilling before showing makes the first sight current even if a change signal was missed
    // while hidden.
    refill();
    show();
    raise();
}

void alarm_list_window::set_sound_warning(const QString& text)
{
    warning_->setText(text);
    warning_->setVisible(!text.isEmpty());
}

void alarm_list_window::set_system_filter(int system)
{
    const int index = filter_->findData(system);
    // A system without an entry falls back to All systems.
    filter_->setCurrentIndex(index < 0 ? 0 : index);
}

int alarm_list_window::row_system(int row) const
{
    const QTableWidgetItem* item = table_->item(row, col_system);
    // A missing item, e.g. row −1 when nothing is selected, gives system 0, which matches no
    // alarm.
    return item ? item->data(system_role).toInt() : 0;
}

QString alarm_list_window::row_alarm_id(int row) const
{
    const QTableWidgetItem* item = table_->item(row, col_system);
    return item ? item->data(alarm_id_role).toString() : QString();
}

void alarm_list_window::refill()
{
    // The selection is read before the rows are deleted so the same alarm can be selected again
    // after the rebuild.
    const int selected_system = row_system(table_->currentRow());
    const QString selected_id = row_alarm_id(table_->currentRow());
    const int shown_system = filter_->currentData().toInt();
    table_->setRowCount(0);
    const auto& rows = alarms_.rows();
    // Newest first: the alarm that just came is at the top, where the eye lands.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // A nonzero filter skips other systems' alarms; 0 shows them all.
        if (shown_system != 0 && it->system != shown_system)
            continue;
        const int r = table_->rowCount();
        table_->insertRow(r);
        const QString cells[column_count] = {QString::number(it->system) + QStringLiteral(": ") + it->location, it->text,
                                             stamp(it->raised), stamp(it->cleared), state_text(it->state)};
        for (int c = 0; c < column_count; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(state_role, static_cast<int>(it->state));
            table_->setItem(r, c, item);
        }
        table_->item(r, col_system)->setData(system_role, it->system);
        table_->item(r, col_system)->setData(alarm_id_role, it->alarm_id);
        // Reselects the alarm that was selected before, wherever it now sits.
        if (it->system == selected_system && it->alarm_id == selected_id)
            table_->setCurrentCell(r, 0);
    }
    // With the old alarm gone or nothing selected, the top row, the newest shown alarm, becomes
    // current.
    if (table_->currentRow() < 0 && table_->rowCount() > 0)
        table_->setCurrentCell(0, 0);
    // Counts all alarms, not only the shown ones, so flashing goes on while the filter hides an
    // unacknowledged alarm.
    const bool any_unacknowledged = std::any_of(rows.begin(), rows.end(), [](const alarm_entry& e) { return unacknowledged(e.state); });
    ack_row_->setEnabled(table_->rowCount() > 0);
    ack_system_->setEnabled(table_->rowCount() > 0);
    silence_->setEnabled(alarms_.sounding());
    // A running timer is left alone: starting it again would restart the interval and delay the
    // next flash on every refill.
    if (any_unacknowledged && !flash_timer_->isActive())
        flash_timer_->start();
    else if (!any_unacknowledged)
        flash_timer_->stop();
    // Colours depend on red_ and the state roles just written, so they are set after the rows
    // exist.
    paint_rows();
}

void alarm_list_window::paint_rows()
{
    for (int r = 0; r < table_->rowCount(); ++r) {
        const auto state = static_cast<alarm_state>(table_->item(r, 0)->data(state_role).toInt());
        QColor ground = Qt::white;
        QColor ink = Qt::black;
        // Active acknowledged rows stay red with white ink; active unacknowledged rows alternate
        // between that and red ink on white as red_ flips; cleared unacknowledged rows are amber;
        // all else is black on white.
        if (state == alarm_state::active_acknowledged || (state == alarm_state::active_unacknowledged && red_)) {
            ground = alarm_red;
            ink = Qt::white;
        } else if (state == alarm_state::cleared_unacknowledged) {
            ground = cleared_amber;
        } else if (state == alarm_state::active_unacknowledged) {
            ink = alarm_red;
        }
        for (int c = 0; c < column_count; ++c) {
            table_->item(r, c)->setBackground(ground);
            table_->item(r, c)->setForeground(ink);
        }
    }
}

void alarm_list_window::flash_tick()
{
    red_ = !red_;
    paint_rows();
    // The sound plays only on red phases, once per two ticks, and not while the globals mark the
    // alarm window open.
    if (red_ && alarms_.sounding() && !globals_.alarm_window_open)
        sound_->play();
}

void alarm_list_window::acknowledge_selected()
{
    const int r = table_->currentRow();
    // Nothing is selected at −1, so nothing is acknowledged.
    if (r >= 0)
        alarms_.acknowledge(row_system(r), row_alarm_id(r), acknowledger());
}

void alarm_list_window::acknowledge_selected_system()
{
    const int r = table_->currentRow();
    // Without a selection the filter's system is taken; with All systems that is 0 and nothing is
    // acknowledged.
    const int system = r >= 0 ? row_system(r) : filter_->currentData().toInt();
    if (system > 0)
        alarms_.acknowledge_system(system, acknowledger());
}

} // namespace kestra
