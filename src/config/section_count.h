#pragma once
#include <QString>
#include <limits>

namespace kestra {

class ini_store;

// A whole number of 0 or more from one key of a section of its own ([Storage], [Alarms]). A
// missing key keeps value; anything else that is no such number keeps it too and is traced.
bool read_section_count(const ini_store& section, const char* section_name, const char* key, qlonglong max, qlonglong& value);

template <typename T>
void read_count(const ini_store& section, const char* section_name, const char* key, T& value)
{
    qlonglong number = value;
    if (read_section_count(section, section_name, key, std::numeric_limits<T>::max(), number))
        value = static_cast<T>(number);
}

} // namespace kestra
