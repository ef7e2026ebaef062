/*
 * Declares the journal table model; its column enum fixes the column order shared by data,
 * headerData and the window's column widths.
 */
#pragma once
#include "alarms/alarm_journal_row.h"
#include <QAbstractTableModel>
#include <QList>

namespace kestra {

// The journal rows a query handed back, as the journal window's table shows them.
class journal_table_model : public QAbstractTableModel {
    Q_OBJECT
public:
    // column_count comes last, so it equals the number of columns, 7.
    enum column { time, system, location, alarm, text, state, by, column_count };

    using QAbstractTableModel::QAbstractTableModel;

    void set_rows(QList<alarm_journal_row> rows);
    // Read access to the rows as last set, unformatted.
    const QList<alarm_journal_row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<alarm_journal_row> rows_;
};

} // namespace kestra
