// The package must bring every piece the station loads at run time. dpkg-shlibdeps finds the
// libraries the programs link, never the plugins Qt opens by name (the SQLite driver of the
// alarm journal, the platform, image and multimedia plugins): a package without them installs
// cleanly and then keeps no journal ("Driver not loaded"). So the station is run headless and
// with windows, every plugin it opened is looked up in dpkg's database, and its package must be
// among the package's own dependencies or be one dpkg-shlibdeps adds (the package of a library
// the station links).
#include "support/temp_workdir.h"
#include "xvfb_screen.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using kestra::test::crlf_lines;
using kestra::test::temp_workdir;
using kestra::test::xvfb_screen;

namespace {

QString output_of(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "pkg:arch: /path" lines of dpkg -S; the package of each path found.
QSet<QString> owning_packages(const QStringList& paths)
{
    QSet<QString> packages;
    if (paths.isEmpty())
        return packages;
    for (const QString& line : output_of(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + paths).split(QLatin1Char('\n'))) {
        const QString package = line.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!package.isEmpty() && line.contains(QLatin1Char('/')))
            packages << package;
    }
    return packages;
}

// The packages CPack puts into Depends by name (the rest comes from dpkg-shlibdeps).
QSet<QString> declared_depends()
{
    QFile config(QStringLiteral(KESTRA_CPACK_CONFIG));
    if (!config.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("set\\(CPACK_DEBIAN_PACKAGE_DEPENDS \"([^\"]*)\"\\)")).match(QString::fromUtf8(config.readAll()));
    QSet<QString> packages;
    for (const QString& item : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        packages << item.trimmed().section(QLatin1Char(' '), 0, 0);
    return packages;
}

// What dpkg-shlibdeps adds: the packages of the libraries the station links.
QSet<QString> linked_packages()
{
    QStringList libraries;
    static const QRegularExpression lib(QStringLiteral("=> (/\\S+)"));
    for (auto it = lib.globalMatch(output_of(QStringLiteral("ldd"), {QStringLiteral(KESTRA_LOGGER_PATH)})); it.hasNext();)
        libraries << QFileInfo(it.next().captured(1)).canonicalFilePath();
    return owning_packages(libraries);
}

// The Qt plugins a run opened, from Qt's own plugin report.
QStringList loaded_plugins(const QString& report)
{
    QStringList plugins;
    // qt.core.library: "/usr/lib/x86_64-linux-gnu/qt6/plugins/sqldrivers/libqsqlite.so" loaded library
    static const QRegularExpression loaded(QStringLiteral("\"([^\"]+/plugins/[^\"]+)\" loaded library"));
    for (auto it = loaded.globalMatch(report); it.hasNext();) {
        const QString path = it.next().captured(1);
        if (!plugins.contains(path))
            plugins << path;
    }
    return plugins;
}

struct station_run {
    temp_workdir dir;
    QProcess station;

    station_run()
    {
        dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines("[Kestra-Logger]\nmax_sensors= 1\nlocation 1=Engine1\n"));
        station.setWorkingDirectory(dir.path());
    }
    void start(const QStringList& args, QProcessEnvironment env)
    {
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        station.setProcessEnvironment(env);
        station.start(QStringLiteral(KESTRA_LOGGER_PATH), args);
    }
    // Ends it once the journal is open and written to by the start; Qt's report of its plugins.
    QString stop_after_journal()
    {
        for (int i = 0; i < 300 && !QFile::exists(dir.file(QStringLiteral("alarm_journal.db"))); ++i)
            QThread::msleep(50);
        QThread::msleep(500);
        if (station.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
        station.waitForFinished(20000);
        return QString::fromUtf8(station.readAllStandardError()) + QString::fromUtf8(station.readAllStandardOutput());
    }
    ~station_run()
    {
        if (station.state() != QProcess::NotRunning) {
            station.kill();
            station.waitForFinished(5000);
        }
    }
};

} // namespace

TEST(package_dependencies, every_plugin_the_station_loads_headless_and_with_windows_comes_with_the_package)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg")).isEmpty())
        GTEST_SKIP() << "no dpkg database here";
    const QSet<QString> declared = declared_depends();
    ASSERT_FALSE(declared.isEmpty()) << "no Depends in " KESTRA_CPACK_CONFIG;
    const QSet<QString> depended = declared + linked_packages();

    QStringList plugins;
    {
        station_run headless;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        headless.start({QStringLiteral("--headless")}, env);
        const QString report = headless.stop_after_journal();
        EXPECT_TRUE(QFile::exists(headless.dir.file(QStringLiteral("alarm_journal.db"))));
        EXPECT_FALSE(report.contains(QStringLiteral("Driver not loaded"))) << report.toStdString();
        const QStringList loaded = loaded_plugins(report);
        EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const QString& p) { return p.contains(QStringLiteral("sqldrivers/")); }))
            << "the journal's SQLite driver is a plugin:\n" << report.left(4000).toStdString();
        plugins << loaded;
    }
    {
        xvfb_screen screen;
        if (screen.ok()) {
            station_run windowed;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), screen.name());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            windowed.start({QStringLiteral("--screenshot"), windowed.dir.file(QStringLiteral("shot.png")), QStringLiteral("--screenshot-after"),
                            QStringLiteral("1500")},
                           env);
            windowed.station.waitForFinished(60000);
            const QStringList loaded = loaded_plugins(QString::fromUtf8(windowed.station.readAllStandardError()));
            EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const QString& p) { return p.contains(QStringLiteral("platforms/")); }));
            plugins << loaded;
        }
    }
    plugins.removeDuplicates();
    for (const QString& plugin : plugins) {
        const QSet<QString> owner = owning_packages({QFileInfo(plugin).canonicalFilePath()});
        ASSERT_EQ(owner.size(), 1) << plugin.toStdString() << " belongs to no package";
        EXPECT_TRUE(depended.contains(*owner.begin()))
            << plugin.toStdString() << " comes from " << owner.begin()->toStdString() << ", which the package does not depend on";
    }
}
