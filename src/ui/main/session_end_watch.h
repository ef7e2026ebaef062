#pragma once
#include <QObject>

namespace kestra {

class station;

// How the desktop session reaches a running station. A "save session" (the session manager's
// commit-data request, which also comes without any logout) changes nothing: the station keeps
// logging. The session really ending reaches the application as a quit (the session manager's
// "die", or a quit asked of the application): the station stops the confirmed way before any
// window asks for the stop password, since nobody is there to answer it. Whatever ends the
// event loop otherwise ends the station the same way, once.
class session_end_watch : public QObject {
    Q_OBJECT
public:
    // `application` is the application object (a plain object in tests).
    session_end_watch(station& st, QObject* application);

    // What the desktop's commit-data request does.
    void commit_data_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    station& st_;
    QObject* application_;
};

} // namespace kestra
