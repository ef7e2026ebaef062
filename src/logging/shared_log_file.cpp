/*
 * Finds sensor systems whose settings would put their measurement logs into the same files. Each
 * system's log path and location are reduced to one identity string: the resolved absolute
 * directory plus a name built from its label. Systems match when their identities are equal, and a
 * system without a usable place gets an empty identity that never matches. The settings-file
 * overloads read logpath n and location n and resolve relative directories against the folder of
 * the settings file.
 */
#include "logging/shared_log_file.h"
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "logging/event_file.h"
#include "logging/log_naming.h"
#include <QDir>
#include <QFileInfo>

namespace kestra {

namespace {
// The value is cut as the settings file stores it, so it matches what reading the setting back
// would give.
QString as_stored(const QString& value) { return value.trimmed().left(ini_store::max_value_length); }

// The path the system will reach when it makes the folder: every link on the way followed, also
// one that points at a folder not made yet, so two spellings of one place compare equal before
// either exists.
QString resolved(const QString& absolute, int depth = 0)
{
    const QStringList parts = QDir::cleanPath(absolute).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = QStringLiteral("/");
    for (const QString& part : parts) {
        const QString next = QDir::cleanPath(at + QLatin1Char('/') + part);
        const QFileInfo entry(next);
        // The depth limit ends a loop of links, and parts that do not exist yet are simply
        // appended.
        if (entry.isSymLink() && depth < 40)
            at = resolved(entry.symLinkTarget(), depth + 1);
        else
            at = next;
    }
    return at;
}
} // namespace

QString log_file_identity(const QString& working_dir, const log_place& place, int n)
{
    const QString location = as_stored(place.location);
    const QString directory = as_stored(place.log_path) + location;
    if (is_foreign_path(directory) || !is_usable_location(location))
        return {};
    const QString absolute = QDir::cleanPath(QDir(working_dir).filePath(directory));
    // The name leaves out the period stamp, so one identity covers every period's file of the
    // system.
    return resolved(absolute) + QStringLiteral("/*Or_") + log_label(location, n)
           + QStringLiteral(".xlg");
}

std::optional<shared_log> find_shared_log(const QString& working_dir, const QVector<log_place>& places)
{
    QVector<QString> identities;
    for (qsizetype i = 0; i < places.size(); ++i) {
        const QString identity = log_file_identity(working_dir, places[i], static_cast<int>(i) + 1);
        // Each identity is compared with all earlier ones, skipping empty ones. Empty identities
        // are still stored, so index k stays system k + 1.
        for (qsizetype k = 0; k < identities.size(); ++k)
            if (!identity.isEmpty() && identities[k] == identity)
                return shared_log{static_cast<int>(k) + 1, static_cast<int>(i) + 1, identity};
        identities << identity;
    }
    return std::nullopt;
}

namespace {
QVector<log_place> configured_places(const ini_store& ini, int count)
{
    QVector<log_place> places;
    for (int n = 1; n <= count; ++n)
        places.append({ini.read_setting(sensor_key("logpath", n)), ini.read_setting(sensor_key("location", n))});
    return places;
}
QString working_dir_of(const ini_store& ini) { return QFileInfo(ini.file_path()).absolutePath(); }
} // namespace

std::optional<shared_log> find_shared_log(const ini_store& ini, int count)
{
    return find_shared_log(working_dir_of(ini), configured_places(ini, count));
}

std::optional<shared_log> shared_with_lower_system(const ini_store& ini, int n)
{
    const QString working_dir = working_dir_of(ini);
    const QVector<log_place> places = configured_places(ini, n);
    const QString own = log_file_identity(working_dir, places.value(n - 1), n);
    if (own.isEmpty())
        return std::nullopt;
    // Only systems below n are checked, and the lowest match is returned.
    for (int k = 1; k < n; ++k)
        if (log_file_identity(working_dir, places[k - 1], k) == own)
            return shared_log{k, n, own};
    return std::nullopt;
}

QString shared_log_text(const shared_log& shared)
{
    return QStringLiteral("Sensor %1 and Sensor %2 would write their measurement logs into the same files (%3).")
        .arg(shared.first)
        .arg(shared.second)
        .arg(QDir::toNativeSeparators(shared.file));
}

} // namespace kestra
