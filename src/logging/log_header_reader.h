#pragma once
#include "logging/log_header_info.h"
#include <QString>
#include <string_view>

namespace kestra {

// Reads the header of a measurement log line by line, from "<?xml" to "<LOG>". Whatever it does
// not recognise as the station's header is an error: a file that is no log, or a header a crash
// cut short, must not be read as records.
class log_header_reader {
public:
    enum class state { reading, done, failed };

    // One line without its line end. After done or failed, further lines change nothing.
    state feed(std::string_view line);

    state current() const { return state_; }
    const log_header_info& header() const { return header_; }
    log_header_info& header() { return header_; }
    // Why the header failed, naming nothing but the problem (the caller adds file and line).
    const QString& error() const { return error_; }

    // More lines than any header of the station has: the "<LOG>" line is missing.
    static constexpr int max_lines = 400;

private:
    state fail(const QString& text);
    state element(const QString& tag, const QString& value);
    state structure_line(const QString& tag, const QString& value);

    state state_ = state::reading;
    log_header_info header_;
    QString error_;
    QString section_;    // HEADER, INFO, PARAMETER, ENTRYTYPES, STRUCTURE
    bool in_entry_type_ = false;
};

} // namespace kestra
