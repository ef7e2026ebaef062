#pragma once
#include <QString>

namespace kestra {

// Every text the operator types or chooses that ends up in the settings file or a log is
// checked here before it is taken, so it is refused where it is typed instead of coming back
// changed. `field` names the field as the operator sees it ("Sensor location 2").

// Why the text cannot be stored (a character Windows-1252 cannot hold), or empty when it can.
QString unstorable_text_message(const QString& field, const QString& text);

// The same for a location, which also becomes a directory and a log file name: no control
// characters and neither "." nor "..". Separators cannot be typed (the location validator).
QString unusable_location_message(const QString& field, const QString& text);

} // namespace kestra
