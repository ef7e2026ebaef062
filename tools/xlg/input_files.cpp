/*
 * Expands the command's inputs into the log files to read, keeping the inputs' order, and collects
 * the inputs that name nothing.
 */
#include "input_files.h"
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace kestra::xlg {

QStringList input_files(const QStringList& inputs, QStringList& missing)
{
    QStringList files;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(input, {QStringLiteral("*.xlg"), QStringLiteral("*.XLG")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
            // A directory's matches are sorted by path before they are appended, so its files come
            // in name order however the iterator meets them.
            std::sort(found.begin(), found.end());
            files << found;
        } else if (info.exists()) {
            files << input;
        } else {
            missing << input;
        }
    }
    return files;
}

} // namespace kestra::xlg
