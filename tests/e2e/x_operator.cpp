/*
 * Acts on the test's X screen by running one xdotool process per action, with DISPLAY set to the
 * screen's name in that child's environment only. find_window repeats its search through the
 * fixture's wait_until until an id comes back.
 */
#include "x_operator.h"
#include <QProcess>
#include <QProcessEnvironment>

namespace kestra::test {

QByteArray x_operator::xdotool(const QStringList& arguments) const
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen_.name());
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
    return p.readAllStandardOutput().trimmed();
}

QString x_operator::find_window(const QString& title) const
{
    QString id;
    wait_until_([&] {
        // A search may list several ids, one per line; only the first is kept, and an empty output
        // leaves id empty so polling goes on.
        id = QString::fromLatin1(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title}))
                 .split(QLatin1Char('\n'))
                 .constFirst();
        return !id.isEmpty();
    });
    return id;
}

void x_operator::type_into(const QString& window, const QStringList& keys) const
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    for (const QString& k : keys)
        xdotool({QStringLiteral("key"), k});
}

void x_operator::type_text(const QString& text) const { xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}); }

QByteArray x_operator::visible_titles() const
{
    QByteArray titles;
    // Searching for "." matches every visible titled window; each id costs one more xdotool call
    // for its name.
    for (const QByteArray& id :
         xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")}).split('\n'))
        titles += '"' + xdotool({QStringLiteral("getwindowname"), QString::fromLatin1(id)}) + "\" ";
    return titles;
}

} // namespace kestra::test
