#pragma once
#include <QObject>

namespace kestra {

// Keeps every dialog that has a parent window modal to that window only. Qt's own dialogs open
// their sub-dialogs application-modal (the printer's properties, its file chooser), which would
// block the alarm window, a top-level window of its own that must stay confirmable whatever
// the operator has open. A dialog without a parent is left as it is.
class dialog_modality_guard : public QObject {
public:
    explicit dialog_modality_guard(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kestra
