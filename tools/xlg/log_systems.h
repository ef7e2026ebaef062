#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace kestra::xlg {

// One system the files hold: the location of its headers and how many of the files are its.
struct log_system {
    QString location;
    int files = 0;
};

// The systems of the files, by location name, so the n-th is the same for info and plot
// --system n. Files that are no log are left out (whoever reads them names them).
std::vector<log_system> log_systems(const QStringList& files);

// "1 Engine 1 (2 files), 2 Engine 2 (1 file)".
QString log_systems_text(const std::vector<log_system>& systems);

} // namespace kestra::xlg
