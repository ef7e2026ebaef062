/*
 * Resolves a settings path against the directory that holds the settings file; an empty path gives
 * that directory itself.
 */
#include "config/working_dir_path.h"
#include "config/ini_store.h"
#include <QDir>
#include <QFileInfo>

namespace kestra {

QString working_dir_path(const ini_store& ini, const QString& path)
{
    const QString working_dir = QFileInfo(ini.file_path()).absolutePath();
    if (path.isEmpty())
        return working_dir;
    return QDir(working_dir).filePath(path);
}

} // namespace kestra
