#pragma once
#include "alarms/alarm_journal_row.h"
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace kestra {

class alarm_journal;
class clock;
class journal_table_model;

// "Alarm journal": the journal's rows in a time range, of a system and an alarm, and their
// export as CSV. Every read runs on the journal's thread; the window shows the answer when it
// comes, so a large journal never holds the station.
class journal_window : public QWidget {
    Q_OBJECT
public:
    // The table shows at most this many rows; the export writes them all.
    static constexpr int shown_rows = 20000;

    journal_window(alarm_journal& journal, const clock& clk, QWidget* parent = nullptr);

    // The filter as the operator set it.
    alarm_journal_filter filter() const;
    // Reads the rows of the filter; the table shows them when they come.
    void refresh();
    // Writes the rows of the filter to path (replaced only once complete).
    void export_to(const QString& path);

    const journal_table_model& table() const { return *model_; }
    QString status() const;

signals:
    // The rows of the last refresh are shown.
    void refreshed();
    // An export ended; error empty when it wrote every row.
    void exported(const QString& error);

private:
    void choose_export_file();
    void show_alarm_ids(const QStringList& ids);

    alarm_journal& journal_;
    const clock& clock_;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QComboBox* system_ = nullptr;
    QComboBox* alarm_ = nullptr;
    QCheckBox* excel_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* export_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* status_ = nullptr;
    journal_table_model* model_ = nullptr;
    // Answers to an earlier refresh than the last are not shown.
    quint64 refresh_count_ = 0;
};

} // namespace kestra
