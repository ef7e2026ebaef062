#pragma once
#include <QString>

namespace kestra {

// A whole number of a later section's setting: into takes text's value when text is a number
// from low to high, and keeps its default otherwise.
void read_bounded_number(const QString& text, int low, int high, int& into);

} // namespace kestra
