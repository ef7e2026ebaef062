#pragma once
#include <QString>
#include <optional>

namespace kestra {

// One line from standard input; at a terminal after prompt on standard error and without echo.
// Nothing when standard input ended first. A CR before the line end is dropped.
std::optional<QString> read_secret_line(const char* prompt);

// True when standard input is a terminal (a person types; ask twice to catch a slip).
bool input_is_terminal();

} // namespace kestra
