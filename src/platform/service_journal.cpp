/*
 * Talks to the systemd journal. stream_is_journal compares a descriptor's device and inode with
 * the pair named in JOURNAL_STREAM. send_to_journal builds one structured entry for
 * sd_journal_sendv: PRIORITY, MESSAGE and a fixed SYSLOG_IDENTIFIER, then the caller's fields.
 */
#include "platform/service_journal.h"
#include <systemd/sd-journal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <cstdio>
#include <cstdlib>

namespace kestra {

bool stream_is_journal(int fd)
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // Both numbers must parse; otherwise the descriptor does not count as the journal.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

bool send_to_journal(const journal_entry& entry)
{
    std::vector<QByteArray> items;
    items.reserve(entry.fields.size() + 3);
    items.push_back("PRIORITY=" + QByteArray::number(static_cast<int>(entry.priority)));
    items.push_back("MESSAGE=" + entry.message.toUtf8());
    items.push_back(QByteArrayLiteral("SYSLOG_IDENTIFIER=kestra-logger"));
    for (const journal_field& f : entry.fields)
        items.push_back(f.name + '=' + f.value.toUtf8());
    std::vector<iovec> vectors;
    vectors.reserve(items.size());
    // items is not grown after this loop, so the pointers taken into its arrays stay valid until
    // the send.
    for (QByteArray& item : items)
        vectors.push_back(iovec{item.data(), static_cast<size_t>(item.size())});
    return sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) >= 0;
}

} // namespace kestra
