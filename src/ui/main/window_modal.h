#pragma once

class QDialog;
class QString;
class QWidget;

namespace kestra {

// Runs a dialog modal to the window that opened it only. An application-modal dialog would also
// block the alarm window, a top-level window of its own that must stay confirmable while any
// dialog is open.
int exec_window_modal(QDialog& dialog);

// The directory chooser of the setup, window-modal like the setup itself.
QString choose_directory_window_modal(QWidget* parent, const QString& start);

} // namespace kestra
