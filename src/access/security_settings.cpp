/*
 * Reads the [Security] section into a security_settings, resolves the users file against the
 * working directory and bounds the numeric settings.
 */
#include "access/security_settings.h"
#include "access/password_policy.h"
#include "access/users_file.h"
#include "config/bounded_number.h"
#include "config/ini_store.h"
#include <QDir>

namespace kestra {

security_settings read_security_settings(const QString& ini_path, const QString& working_dir)
{
    const ini_store ini(ini_path, QString::fromLatin1(security_section));
    security_settings s;
    s.min_password_length = default_min_password_length;
    const QString file = ini.read_setting(QStringLiteral("users_file"));
    // An absolute users_file is kept as given; an empty one falls back to the default name in
    // working_dir.
    s.users_file = QDir(working_dir).absoluteFilePath(file.isEmpty() ? QString::fromLatin1(default_users_file) : file);
    // The bounds passed are 10 s to one day.
    read_bounded_number(ini.read_setting(QStringLiteral("idle_logout_s")), 10, 24 * 3600, s.idle_logout_s);
    read_bounded_number(ini.read_setting(QStringLiteral("min_password_length")), 8, 256, s.min_password_length);
    s.banner = ini.read_setting(QStringLiteral("banner"));
    return s;
}

} // namespace kestra
