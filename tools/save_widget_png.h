#pragma once
#include <QString>
#include <QTextStream>
#include <QWidget>

// The screenshot tools say for every picture where it went, or that it could not be written.
inline bool save_widget_png(QWidget& w, const QString& path)
{
    const bool ok = w.grab().save(path);
    QTextStream(stderr) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok;
}
