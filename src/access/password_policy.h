#pragma once
#include <QString>
#include <optional>

namespace kestra {

inline constexpr int default_min_password_length = 12;

// Why password may not be name's password, or nothing when it may: shorter than min_length
// characters, or the name itself or holding it (case aside). Said to the person who typed it.
std::optional<QString> password_refusal(const QString& name, const QString& password, int min_length);

} // namespace kestra
