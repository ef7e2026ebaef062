/*
 * Serves a list of journal rows to a Qt view as a flat table whose rows are replaced all at once
 * by set_rows. Only the display role is answered: data maps each column of the enum to one row
 * field, with the time reformatted, and headerData names the horizontal sections in the same
 * order.
 */
#include "ui/alarm/journal_table_model.h"

namespace kestra {

void journal_table_model::set_rows(QList<alarm_journal_row> rows)
{
    // The reset makes attached views drop every old index before the list is swapped.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int journal_table_model::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, which has no children in a flat table.
    return parent.isValid() ? 0 : int(rows_.size());
}

int journal_table_model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : column_count;
}

QVariant journal_table_model::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size())
        return {};
    const alarm_journal_row& r = rows_[index.row()];
    switch (index.column()) {
    case time: {
        // The local time as it was, without the milliseconds and the 'T' an operator stumbles on.
        QString shown = r.local_time;
        // Position 10 is the 'T' between date and time; the first 19 characters run up to the
        // seconds, and mid(23) skips the four characters of the dot and milliseconds, keeping
        // whatever follows.
        shown.replace(10, 1, QLatin1Char(' '));
        return shown.left(19) + QLatin1Char(' ') + shown.mid(23);
    }
    case system: return r.system;
    case location: return r.location;
    case alarm: return r.alarm_id;
    case text: return r.text;
    case state: return r.state;
    case by: return r.by;
    default: return {};
    }
}

QVariant journal_table_model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The names must stay in the order of the column enum.
    static const char* const names[column_count] = {"Time", "System", "Location", "Alarm", "Text", "State", "By"};
    return section >= 0 && section < column_count ? QString::fromLatin1(names[section]) : QVariant();
}

} // namespace kestra
