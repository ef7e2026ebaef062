#pragma once

class QObject;

namespace kestra {

class access_control;

// Every key and mouse event in any station window counts as activity for the idle lapse of a
// login. Lives as long as owner.
void watch_activity(access_control& access, QObject* owner);

} // namespace kestra
