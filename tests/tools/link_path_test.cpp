// The --link path: the simulator replaces its own kind of link and nothing else there.
#include "link_path.h"
#include "support/temp_workdir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestra::sim;
using kestra::test::temp_workdir;

namespace {

// One case: what stands at the link path before place_link runs, whether it must be replaced, and
// a piece of the expected rejection text otherwise.
struct at_path {
    const char* what;
    // Puts something at the path (or nothing); the directory is the test's own.
    void (*make)(const temp_workdir& dir, const QString& path);
    bool replaced;
    const char* answer;   // part of the answer when it is not replaced
};

// Lets gtest print a case by its description instead of as raw bytes.
void PrintTo(const at_path& a, std::ostream* os) { *os << a.what; }

void nothing(const temp_workdir&, const QString&) {}
// ASSERT_TRUE in a void helper ends only this helper on failure, not the whole test.
void link_to(const QString& target, const QString& path) { ASSERT_TRUE(QFile::link(target, path)); }

// Replaceable: no entry, a dangling link and a link into /dev/pts. Left alone: a regular file, a
// directory, a pipe, and links to other files or devices.
const at_path cases[] = {
    {"nothing", nothing, true, ""},
    {"a link that points nowhere",
     [](const temp_workdir& dir, const QString& path) { link_to(dir.file(QStringLiteral("gone")), path); }, true, ""},
    {"a link to a pseudo-terminal", [](const temp_workdir&, const QString& path) { link_to(QStringLiteral("/dev/pts/ptmx"), path); },
     true, ""},
    {"a regular file", [](const temp_workdir& dir, const QString&) { dir.put(QStringLiteral("eva1"), "keep me"); }, false,
     "is a regular file, not a link this simulator made"},
    {"a directory", [](const temp_workdir& dir, const QString&) { ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("eva1"))); },
     false, "is a directory"},
    {"a named pipe", [](const temp_workdir&, const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
     false, "is a special file"},
    {"a link to a regular file",
     [](const temp_workdir& dir, const QString& path) {
         // The target lies in the test's own directory, whose absolute path varies, so only the
         // fixed start of the answer is checked.
         dir.put(QStringLiteral("settings"), "keep me");
         link_to(dir.file(QStringLiteral("settings")), path);
     },
     false, "is a link to "},
    {"a link to another device", [](const temp_workdir&, const QString& path) { link_to(QStringLiteral("/dev/null"), path); },
     false, "is a link to /dev/null, not one this simulator made"},
};

class link_placed_over : public ::testing::TestWithParam<at_path> {};

} // namespace

TEST_P(link_placed_over, replaces_only_the_simulators_own_kind)
{
    temp_workdir dir;
    const QString path = dir.file(QStringLiteral("eva1"));
    GetParam().make(dir, path);
    struct stat before {};
    // The inode and link target are taken before the call to prove afterwards that the entry was
    // neither replaced nor pointed elsewhere.
    const bool existed = ::lstat(QFile::encodeName(path), &before) == 0;
    const QString old_target = QFileInfo(path).symLinkTarget();

    // The device need not exist: only the link's target text is compared.
    const QString pty = QStringLiteral("/dev/pts/7");
    const QString answer = place_link(pty, path);

    if (GetParam().replaced) {
        EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
        EXPECT_EQ(QFile::symLinkTarget(path), pty);
        return;
    }
    // A rejection must begin with the path and contain the case's phrase; the empty phrases of
    // replaced cases are never checked.
    EXPECT_TRUE(answer.contains(QLatin1String(GetParam().answer))) << answer.toStdString();
    EXPECT_TRUE(answer.startsWith(path)) << answer.toStdString();
    struct stat after {};
    ASSERT_TRUE(existed);
    ASSERT_EQ(::lstat(QFile::encodeName(path), &after), 0);
    // The same inode shows the very same entry remains, not a recreated copy.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), old_target);
    QFile kept(path);
    // Only regular files are read back; isFile is false for the pipe, so it is never opened and
    // cannot block the read.
    if (QFileInfo(path).isFile() && kept.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(kept.readAll(), "keep me");
    }
}

INSTANTIATE_TEST_SUITE_P(simulator, link_placed_over, ::testing::ValuesIn(cases));

TEST(link_path, removing_leaves_a_link_that_someone_else_put_there_since)
{
    temp_workdir dir;
    const QString path = dir.file(QStringLiteral("eva1"));
    // Both placements succeed, because a link to a pts device counts as replaceable and the second
    // one takes the path over.
    ASSERT_TRUE(place_link(QStringLiteral("/dev/pts/7"), path).isEmpty());
    // Another simulator took the path over meanwhile.
    ASSERT_TRUE(place_link(QStringLiteral("/dev/pts/9"), path).isEmpty());
    // The link now points at /dev/pts/9, so removing the /dev/pts/7 link must leave it; only the
    // matching call below removes it.
    remove_own_link(QStringLiteral("/dev/pts/7"), path);
    EXPECT_EQ(QFile::symLinkTarget(path), QStringLiteral("/dev/pts/9"));
    remove_own_link(QStringLiteral("/dev/pts/9"), path);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}
