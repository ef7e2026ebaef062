#pragma once
#include <QDir>
#include <QString>

namespace kestra::test {

// Moves the process to another current directory for one test and back again, to show what
// must not depend on it.
class scoped_current_dir {
public:
    explicit scoped_current_dir(const QString& path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~scoped_current_dir() { QDir::setCurrent(previous_); }
    scoped_current_dir(const scoped_current_dir&) = delete;
    scoped_current_dir& operator=(const scoped_current_dir&) = delete;

private:
    QString previous_;
};

} // namespace kestra::test
