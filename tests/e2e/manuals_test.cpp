// The manual pages and the installed documentation: every option a program's --help names is in
// its page with the sections a reader looks for, and every picture the README shows is installed
// beside it.
#include "support/temp_workdir.h"
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using kestra::test::temp_workdir;

namespace {

// Returns the program's standard output only when it starts, finishes within 60 s, exits normally
// and with code 0; every other outcome gives an empty string, which the callers assert against, so
// a missing binary or a failing man shows as empty output instead of a hang.
QString output_of(const QString& program, const QStringList& args, QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The long and short options a --help text names at the start of its lines.
QSet<QString> options_of(const QString& help)
{
    // An option counts only at the start of the text or after whitespace, a comma or an opening
    // bracket, so a hyphen inside a word is not taken; "  -c, --count N" yields -c and --count,
    // and "--ini=FILE" yields --ini because '=' ends the name.
    static const QRegularExpression option(QStringLiteral("(?:^|[\\s,\\[])(--?[A-Za-z][A-Za-z-]*)"));
    QSet<QString> found;
    for (auto it = option.globalMatch(help); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// command names both the manual page file and the test, program is the binary whose --help is
// read, and sections are headings that must each stand alone on a line of the page.
struct page_case {
    const char* command;
    const char* program;
    std::vector<const char*> sections;
};

// Lets gtest print a case as its command name in failure output instead of the struct's raw bytes.
void PrintTo(const page_case& c, std::ostream* os) { *os << c.command; }

struct manual_page : testing::TestWithParam<page_case> {};

TEST_P(manual_page, holds_every_option_of_the_help_and_its_sections)
{
    const page_case& c = GetParam();
    const QString help = output_of(QString::fromUtf8(c.program), {QStringLiteral("--help")});
    ASSERT_FALSE(help.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A wide line keeps man from wrapping or hyphenating long option lines, which could split an
    // option across two lines.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    // -l reads the gzipped page straight from KESTRA_MAN_DIR instead of searching the manual path,
    // and -P cat keeps a pager out of the pipe.
    const QString page = output_of(QStringLiteral("man"), {QStringLiteral("-l"), QStringLiteral("-P"), QStringLiteral("cat"),
                                                            QStringLiteral(KESTRA_MAN_DIR "/man1/") + QString::fromUtf8(c.command) + QStringLiteral(".1.gz")},
                                   env);
    ASSERT_FALSE(page.isEmpty()) << "no manual page for " << c.command;
    // Bold and underlined text comes with backspaces from man's own formatter.
    QString plain = page;
    // Drops each character that is followed by a backspace: the overstruck "S\bS" becomes "S" and
    // the underlined "_\bx" becomes "x".
    plain.remove(QRegularExpression(QStringLiteral(".\\x08")));
    const QSet<QString> options = options_of(help);
    // A floor of four options keeps a help text the pattern misreads from passing with an empty
    // set.
    EXPECT_GE(options.size(), 4) << help.toStdString();
    for (const QString& option : options)
        EXPECT_TRUE(plain.contains(option)) << c.command << ": " << option.toStdString() << " is not in the manual page";
    for (const char* section : c.sections)
        EXPECT_TRUE(plain.contains(QRegularExpression(QStringLiteral("^") + QString::fromUtf8(section) + QStringLiteral("$"),
                                                      QRegularExpression::MultilineOption)))
            << c.command << ": no section " << section;
}

INSTANTIATE_TEST_SUITE_P(
    commands, manual_page,
    testing::Values(page_case{"kestra-logger", KESTRA_LOGGER_PATH,
                              {"SYNOPSIS", "OPTIONS", "FILES", "SETTINGS", "SIGNALS", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}},
                    page_case{"kestra-xlg", KESTRA_XLG_PATH, {"SYNOPSIS", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}},
                    page_case{"kestra-evaluator-sim", KESTRA_EVALUATOR_SIM_PATH,
                              {"SYNOPSIS", "OPTIONS", "FILES", "SIGNALS", "EXIT STATUS", "EXAMPLES"}}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in parameter names, so "kestra-logger"
        // becomes kestra_logger.
        std::string name = info.param.command;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The installed README links pictures relative to itself: each must be there.
TEST(installed_documentation, holds_every_picture_the_readme_shows)
{
    temp_workdir root;
    QProcess install;
    // Installs the build tree into a fresh temporary prefix, so the test sees only what cmake
    // --install places there; it gets up to 120 s.
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(KESTRA_BINARY_DIR), QStringLiteral("--prefix"), root.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString doc = root.file(QStringLiteral("share/doc/kestra-logger"));
    QFile readme(doc + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Matches Markdown link targets such as "](docs/x.png)" or ".svg"; the captured path is
    // relative to the README's own directory.
    static const QRegularExpression picture(QStringLiteral("\\]\\((docs/[^)\\s]+\\.(?:png|svg))\\)"));
    int pictures = 0;
    for (auto it = picture.globalMatch(text); it.hasNext(); ++pictures) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(doc + QLatin1Char('/') + path)) << path.toStdString() << " is linked but not installed";
    }
    // At least one picture, so a README whose links the pattern never matches cannot pass with no
    // checks.
    EXPECT_GE(pictures, 1);
}

} // namespace
