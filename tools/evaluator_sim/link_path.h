#pragma once
#include <QString>

namespace kestra::sim {

// The --link path of a simulated Evaluator: a symlink to its pseudo-terminal that the station's
// settings name, so an Evaluator unplugged and plugged in again is found by the same path
// whatever pseudo-terminal number it gets.
//
// Only a link of the simulator's own kind is replaced: one that points to a pseudo-terminal
// (/dev/pts/...), ours or one a killed simulator left behind, or one that points nowhere. A
// regular file, a device, a directory or a link to anything else at that path stays as it is and
// the answer says why (empty: the link is in place).
QString place_link(const QString& target, const QString& link_path);

// Removes the link when it still points to target; anything put there since stays.
void remove_own_link(const QString& target, const QString& link_path);

} // namespace kestra::sim
