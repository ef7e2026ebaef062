/*
 * Lets the operator query the alarm journal by time range, system and alarm id, and export the
 * matching rows to CSV. The constructor builds the filter widgets and a table view over
 * journal_table_model, asks the journal for the known alarm ids, and runs a first refresh.
 * filter() reads the widgets into the alarm_journal_filter used by both refresh and export_to.
 * Each refresh is numbered by refresh_count_, so only the answer to the latest query reaches the
 * table. Export goes through a non-modal file dialog whose chosen path reaches export_to, which
 * keeps the export button disabled until the journal calls back.
 */
#include "ui/alarm/journal_window.h"
#include "alarms/alarm_journal.h"
#include "platform/clock.h"
#include "ui/alarm/journal_table_model.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kestra {

namespace {

// The default range covers today and the six days before it.
constexpr int default_days = 7;
const char* const date_time_format = "yyyy-MM-dd HH:mm:ss";

QDateTimeEdit* date_time_edit(const QDateTime& at, const char* name, QWidget* parent)
{
    auto* edit = new QDateTimeEdit(at, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QString::fromLatin1(date_time_format));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

journal_window::journal_window(alarm_journal& journal, const clock& clk, QWidget* parent)
    : QWidget(parent, Qt::Window), journal_(journal), clock_(clk)
{
    setObjectName(QStringLiteral("AlarmJournal"));
    setWindowTitle(QStringLiteral("Alarm journal"));
    const QDateTime now = clock_.now();
    // With 7 days this is 1 - 7 = -6 days back, at midnight.
    from_ = date_time_edit(QDateTime(now.date().addDays(1 - default_days), QTime(0, 0)), "journal_from", this);
    // The end of today, up to its last whole second.
    to_ = date_time_edit(QDateTime(now.date(), QTime(23, 59, 59)), "journal_to", this);
    system_ = new QComboBox(this);
    system_->setObjectName(QStringLiteral("journal_system"));
    // Item data 0 becomes filter system 0, meaning every system; items 1 to 6 carry their own
    // number.
    system_->addItem(QStringLiteral("All systems"), 0);
    for (int n = 1; n <= 6; ++n)
        system_->addItem(QString::number(n), n);
    alarm_ = new QComboBox(this);
    alarm_->setObjectName(QStringLiteral("journal_alarm"));
    // Empty item data means no alarm id to filter on.
    alarm_->addItem(QStringLiteral("All alarms"), QString());
    excel_ = new QCheckBox(QStringLiteral("For a spreadsheet (;)"), this);
    excel_->setObjectName(QStringLiteral("journal_excel"));
    show_ = new QPushButton(QStringLiteral("&Show"), this);
    show_->setObjectName(QStringLiteral("journal_show"));
    export_ = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
    export_->setObjectName(QStringLiteral("journal_export"));
    model_ = new journal_table_model(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("journal_table"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->verticalHeader()->hide();
    // The last column, "By", takes the remaining width; the others get the fixed widths below.
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(journal_table_model::time, 190);
    view_->setColumnWidth(journal_table_model::location, 160);
    view_->setColumnWidth(journal_table_model::alarm, 150);
    view_->setColumnWidth(journal_table_model::text, 200);
    view_->setColumnWidth(journal_table_model::state, 170);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("journal_status"));

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    filters->addWidget(from_, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("To"), this), 0, 2);
    filters->addWidget(to_, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("System"), this), 1, 0);
    filters->addWidget(system_, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("Alarm"), this), 1, 2);
    filters->addWidget(alarm_, 1, 3);
    filters->addWidget(show_, 0, 4);
    filters->addWidget(export_, 1, 4);
    filters->addWidget(excel_, 1, 5);
    filters->setColumnStretch(6, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);

    connect(show_, &QPushButton::clicked, this, &journal_window::refresh);
    connect(export_, &QPushButton::clicked, this, &journal_window::choose_export_file);
    resize(1100, 600);
    // The ids arrive through a callback and are merged into the alarm box.
    journal_.alarm_ids(this, [this](const QStringList& ids) { show_alarm_ids(ids); });
    refresh();
}

alarm_journal_filter journal_window::filter() const
{
    alarm_journal_filter f;
    // The epoch milliseconds are independent of the local time the edit displays.
    f.from_utc_ms = from_->dateTime().toMSecsSinceEpoch();
    // The edit shows whole seconds: its last one is included.
    f.to_utc_ms = to_->dateTime().toMSecsSinceEpoch() + 999;
    f.system = system_->currentData().toInt();
    f.alarm_id = alarm_->currentData().toString();
    return f;
}

void journal_window::show_alarm_ids(const QStringList& ids)
{
    // findData skips ids already listed, so repeated or overlapping answers add no duplicates.
    for (const QString& id : ids)
        if (alarm_->findData(id) < 0)
            alarm_->addItem(id, id);
}

void journal_window::refresh()
{
    // Each query gets a new number; a callback whose number is no longer current is dropped.
    const quint64 asked = ++refresh_count_;
    status_->setText(QStringLiteral("Reading the journal\u2026"));
    alarm_journal_filter f = filter();
    // One more than shown tells that there are more.
    f.limit = shown_rows + 1;
    journal_.query(f, this, [this, asked](const QList<alarm_journal_row>& rows, const QString& error) {
        if (asked != refresh_count_)
            return;
        QList<alarm_journal_row> shown = rows;
        // Getting back N + 1 rows means more exist; the extra row is cut before display.
        const bool more = shown.size() > shown_rows;
        if (more)
            shown.resize(shown_rows);
        // Whatever rows came back are shown, even when an error is reported alongside them.
        model_->set_rows(std::move(shown));
        if (!error.isEmpty())
            status_->setText(QStringLiteral("The journal cannot be read: ") + error);
        else if (more)
            status_->setText(QStringLiteral("The first %1 rows; narrow the filter, or export them all").arg(shown_rows));
        else
            status_->setText(QStringLiteral("%1 rows").arg(model_->rowCount()));
        // Emitted only for the answer to the latest query.
        emit refreshed();
    });
}

void journal_window::choose_export_file()
{
    // Not the platform's dialog, and not waited for: the alarm window stays reachable.
    auto* dialog = new QFileDialog(this, QStringLiteral("Export CSV"), QString(), QStringLiteral("CSV (*.csv)"));
    dialog->setObjectName(QStringLiteral("journal_export_file"));
    // The dialog deletes itself once closed, so each export creates a fresh one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("alarm_journal.csv"));
    // fileSelected fires only on accept; cancelling leaves nothing to do.
    connect(dialog, &QFileDialog::fileSelected, this, &journal_window::export_to);
    // open() returns at once, unlike exec(), so no local event loop waits here.
    dialog->open();
}

void journal_window::export_to(const QString& path)
{
    // Disabled so a second export cannot start while one runs; the callback enables it again on
    // success and on failure alike.
    export_->setEnabled(false);
    status_->setText(QStringLiteral("Exporting to %1\u2026").arg(path));
    // The filter is read from the widgets now, so it may differ from the query the table shows; a
    // checked box picks the spreadsheet dialect, otherwise the default one.
    journal_.export_csv(filter(), path, excel_->isChecked() ? csv_dialect::spreadsheet() : csv_dialect{}, this,
                        [this, path](qint64 rows, const QString& error) {
                            export_->setEnabled(true);
                            status_->setText(error.isEmpty() ? QStringLiteral("%1 rows exported to %2").arg(rows).arg(path)
                                                             : QStringLiteral("Export failed: ") + error);
                            // An empty error string means the export succeeded.
                            emit exported(error);
                        });
}

// The status line as currently shown.
QString journal_window::status() const { return status_->text(); }

} // namespace kestra
