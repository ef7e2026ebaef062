#pragma once
#include <QString>
#include <cstdint>

namespace kestra {

// A firing order entry names a cylinder: 1..99 of an in-line engine, 101..199 of bank A,
// above 200 of bank B. Exactly 100 and 200 name nothing.
struct cylinder_name {
    bool valid = false;
    QChar bank;       // 'A', 'B' or null for an in-line engine
    int32_t number = 0;
};

cylinder_name decode_firing_entry(int32_t entry);

// "7", "A5", "B3"; empty for an entry that names nothing.
QString firing_entry_caption(int32_t entry);

} // namespace kestra
