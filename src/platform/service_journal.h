#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestra {

// syslog's levels, as the journal keeps them (journalctl -p warning shows 0..4).
enum class journal_priority : int { error = 3, warning = 4, notice = 5, info = 6 };

struct journal_field {
    QByteArray name; // upper case, e.g. KESTRA_SYSTEM
    QString value;
};

struct journal_entry {
    journal_priority priority = journal_priority::info;
    QString message;
    std::vector<journal_field> fields;
};

// Whether the file descriptor is the stream the service manager connected to the journal
// (JOURNAL_STREAM names its device and inode): then entries go to the journal directly, with
// their priority and fields, instead of as plain lines at the stream's one priority.
bool stream_is_journal(int fd);

// One entry through libsystemd's journal interface; false when the journal did not take it.
bool send_to_journal(const journal_entry& entry);

} // namespace kestra
