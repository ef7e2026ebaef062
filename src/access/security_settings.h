#pragma once
#include <QString>

namespace kestra {

inline constexpr char security_section[] = "Security";

// The [Security] section of the settings file.
struct security_settings {
    // Absolute; kestra-users.conf in the working directory unless users_file names another.
    QString users_file;
    // A station login lapses after this long without a key or mouse event in a station window.
    int idle_logout_s = 600;
    int min_password_length = 12;
    // A use notice shown above the browser view's login form; plain text.
    QString banner;
};

security_settings read_security_settings(const QString& ini_path, const QString& working_dir);

} // namespace kestra
