#pragma once
#include <QChar>
#include <QString>
#include <cstdint>

namespace kestra {

// ENGINETYPE of the parameter set. A four-stroke engine fires every cylinder once in two turns
// of the crank, so its cycle (the span of one curve block) is 720 degrees; every other type is
// taken as a two-stroke engine with a cycle of one turn.
inline constexpr int32_t enginetype_two_stroke = 2;
inline constexpr int32_t enginetype_four_stroke = 4;

constexpr double cycle_degrees(int32_t enginetype)
{
    return enginetype == enginetype_four_stroke ? 720.0 : 360.0;
}

// CYLCONF of the parameter set: how the firing order names the cylinders.
inline constexpr int32_t cylconf_v_engine = 2; // banks A and B (or plain numbers, see below)
inline constexpr int32_t cylconf_in_line = 4;  // plain numbers

// A firing order entry names a cylinder: below 100 a plain number, 101..199 cylinder 1..99 of
// bank A, above 200 cylinder 1.. of bank B. Exactly 100 and 200 would be cylinder 0 of a bank
// and name nothing.
inline constexpr int32_t bank_a_base = 100;
inline constexpr int32_t bank_b_base = 200;

struct cylinder_name {
    bool valid = false;
    QChar bank;       // 'A', 'B' or null for a plain number
    int32_t number = 0;
};

cylinder_name decode_firing_entry(int32_t entry);

// "7", "A5", "B3"; empty for an entry that names nothing.
QString firing_entry_caption(int32_t entry);

// Whether the firing order of a V engine names its cylinders by bank: the Evaluator codes all
// entries alike, so the first entry tells (above 100).
constexpr bool firing_order_has_banks(int32_t first_entry) { return first_entry > bank_a_base; }

// Position number of a firing-order entry on a V engine. With plain numbers it is the entry;
// with banks, bank A cylinder n is 2n - 1 and bank B cylinder n is 2n, so A1 B1 A2 B2 count
// 1 2 3 4. An entry that names no bank cylinder (100, 200, a plain number among bank entries)
// or a position beyond the 24 cylinders gives 0, which no cylinder matches.
int v_position_number(int32_t entry, int32_t first_entry);

} // namespace kestra
