/*
 * Groups log files by the location in their header, counting files per location, and prints the
 * groups numbered from one in location order.
 */
#include "log_systems.h"
#include "logging/log_reader.h"
#include <algorithm>

namespace kestra::xlg {

std::vector<log_system> log_systems(const QStringList& files)
{
    std::vector<log_system> systems;
    for (const QString& path : files) {
        log_reader probe(path);
        // A file the reader cannot open as a log is skipped here without a message.
        if (!probe.ok())
            continue;
        const QString location = probe.header().location();
        auto found = std::find_if(systems.begin(), systems.end(), [&](const log_system& s) { return s.location == location; });
        if (found == systems.end())
            systems.push_back({location, 1});
        else
            ++found->files;
    }
    // Sorting by location after counting fixes the numbering, so the same files give the same n to
    // info and to plot --system n.
    std::sort(systems.begin(), systems.end(), [](const log_system& a, const log_system& b) { return a.location < b.location; });
    return systems;
}

QString log_systems_text(const std::vector<log_system>& systems)
{
    QStringList parts;
    for (size_t i = 0; i < systems.size(); ++i)
        parts << QString::number(i + 1) + QLatin1Char(' ') + systems[i].location + QStringLiteral(" (")
                     + QString::number(systems[i].files) + (systems[i].files == 1 ? QStringLiteral(" file)") : QStringLiteral(" files)"));
    return parts.join(QStringLiteral(", "));
}

} // namespace kestra::xlg
