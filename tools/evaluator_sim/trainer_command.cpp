/*
 * Turns one typed line into a trainer_command and builds the help text. Parsing lower-cases the
 * line and splits it on spaces, then takes the first word as the verb. Every verb but help and
 * sent needs exactly one more word: "all" or an Evaluator number from 1 to evaluator_count. Any
 * failure returns an error command that carries the message to show.
 */
#include "trainer_command.h"

namespace kestra::sim {

namespace {

trainer_command failed(const QString& why)
{
    trainer_command c;
    c.what = trainer_command::action::error;
    c.error = why;
    return c;
}

} // namespace

trainer_command parse_trainer_command(QStringView line, int evaluator_count)
{
    // Lower-casing makes "ALARM-DC 2" equal to "alarm-dc 2"; SkipEmptyParts absorbs repeated
    // spaces, and a blank line leaves words empty, so the default none command comes back.
    const QStringList words = line.toString().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    trainer_command c;
    if (words.isEmpty())
        return c;
    const QString& verb = words.front();
    if (verb == QLatin1String("help") || verb == QLatin1String("?")) {
        c.what = trainer_command::action::help;
        return c;
    }
    if (verb == QLatin1String("sent")) {
        c.what = trainer_command::action::sent;
        return c;
    }
    // "unplug" is the trainer's own unplug, until "replug"; the scenario of that name, which
    // comes back by itself, is only chosen at the start.
    if (verb == QLatin1String("unplug"))
        c.what = trainer_command::action::unplug;
    else if (verb == QLatin1String("replug"))
        c.what = trainer_command::action::replug;
    else if (const std::optional<scenario> s = scenario_from_name(verb)) {
        c.what = trainer_command::action::play;
        c.play = *s;
    } else {
        return failed(QStringLiteral("unknown command \"%1\"; \"help\" lists the commands").arg(verb));
    }
    // With three Evaluators the messages read "1 to 3"; with one, just "1".
    const QString range = evaluator_count == 1 ? QStringLiteral("1") : QStringLiteral("1 to %1").arg(evaluator_count);
    if (words.size() != 2)
        return failed(QStringLiteral("\"%1\" takes one Evaluator number, %2, or all").arg(verb, range));
    // "all" leaves evaluator at 0, which the command takes as every Evaluator.
    if (words[1] == QLatin1String("all"))
        return c;
    bool ok = false;
    // ok catches words toInt cannot read, such as "x" or "2a"; "0" and numbers above the count
    // fail the range check.
    c.evaluator = words[1].toInt(&ok);
    if (!ok || c.evaluator < 1 || c.evaluator > evaluator_count)
        return failed(QStringLiteral("no Evaluator \"%1\": they are numbered %2").arg(words[1], range));
    return c;
}

QStringList trainer_help()
{
    QStringList out{
        QStringLiteral("Commands (k: the Evaluator's number, or all):"),
        QStringLiteral("  SCENARIO k   Evaluator k plays the scenario from now:"),
    };
    // The unplug scenario is left out here because the verb "unplug" parses as the trainer's own
    // unplug, which is listed below as a command.
    for (const scenario_info& s : scenarios())
        if (s.value != scenario::unplug)
            out << QStringLiteral("    %1  %2").arg(QString::fromLatin1(s.name).leftJustified(20), QLatin1String(s.what));
    out << QStringLiteral("  unplug k     its line goes away until replug")
        << QStringLiteral("  replug k     a new pseudo-terminal behind the same link")
        << QStringLiteral("  sent         the frames each Evaluator sent so far")
        << QStringLiteral("  help         this list");
    return out;
}

} // namespace kestra::sim
