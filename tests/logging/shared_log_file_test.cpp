// Which systems' settings name one log file, and the names of systems without a location.
#include "logging/log_header_info.h"
#include "logging/log_naming.h"
#include "logging/shared_log_file.h"
#include "support/temp_workdir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::temp_workdir;

namespace {

// One table row. places holds each system's path and location in system order, and first and
// second are the 1-based pair expected to share a file.
struct shared_case {
    const char* name;
    QVector<log_place> places;
    int first; // 0: no two systems share
    int second;
};

// gtest prints a failing parameter through this, showing just the case's name.
void PrintTo(const shared_case& c, std::ostream* os) { *os << c.name; }

class shared_table : public ::testing::TestWithParam<shared_case> {
protected:
    temp_workdir dir;
};

TEST_P(shared_table, finds_the_first_pair_that_would_share_a_file)
{
    // logs/Engine1 exists, so the link "linked" resolves to it.
    QDir(dir.path()).mkpath(QStringLiteral("logs/Engine1"));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("logs")), dir.file(QStringLiteral("linked"))));
    // A link to a folder nobody has made yet, and one to that link.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("new/logs")), dir.file(QStringLiteral("pending"))));
    // pending2 holds the relative target "pending", which resolves against the link's own folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("pending"), dir.file(QStringLiteral("pending2"))));
    // Relative paths in the table resolve against the test directory passed here.
    const auto shared = find_shared_log(dir.path(), GetParam().places);
    if (GetParam().first == 0) {
        // gtest builds the message only when the check fails, so shared is dereferenced only when
        // it holds a pair.
        EXPECT_FALSE(shared) << shared->first << " " << shared->second;
        return;
    }
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->first, GetParam().first);
    EXPECT_EQ(shared->second, GetParam().second);
}

// 69 characters. The "stored_values_are_cut_to_69" case expects two paths differing only after
// these to count as one file.
const QString long_path = QString(69, QLatin1Char('p'));

// The cases show that path and location are not joined as plain text ("logs/E" + "ngine1" differs
// from "logs/Engine" + "1"). They also show that only the first pair found is reported: systems 1
// and 3 when both use logs/ and A.
INSTANTIATE_TEST_SUITE_P(
    places, shared_table,
    ::testing::Values(
        shared_case{"no_locations_share_nothing", {{"logs/", ""}, {"logs/", ""}, {"", ""}}, 0, 0},
        shared_case{"one_path_and_location", {{"logs/", "A"}, {"logs/", "B"}, {"logs/", "A"}}, 1, 3},
        shared_case{"path_spelled_otherwise", {{"logs/", "Engine1"}, {"./logs//", "Engine1"}}, 1, 2},
        shared_case{"a_location_with_a_separator_writes_no_file", {{"", "logs/Engine1"}, {"logs/", "Engine1"}}, 0, 0},
        shared_case{"through_a_link", {{"linked/", "Engine1"}, {"logs/", "Engine1"}}, 1, 2},
        shared_case{"through_a_link_to_a_folder_not_made_yet", {{"new/logs/", "A"}, {"pending/", "A"}}, 1, 2},
        shared_case{"through_a_relative_link_to_a_link", {{"pending2/", "A"}, {"B/", "A"}, {"new/logs/", "A"}}, 1, 3},
        shared_case{"path_and_location_joined_alike", {{"logs/E", "ngine1"}, {"logs/Engine", "1"}}, 0, 0},
        // One folder, but a system without a location is named after its own number.
        shared_case{"a_location_named_like_a_systems_default", {{"logs/Sensor2/", ""}, {"logs/", "Sensor2"}}, 0, 0},
        shared_case{"a_windows_path_writes_no_file", {{"C:\\logs\\", "A"}, {"C:\\logs\\", "A"}}, 0, 0},
        shared_case{"stored_values_are_cut_to_69", {{long_path + "x/", "A"}, {long_path + "y/", "A"}}, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(shared_log_file, the_message_names_both_systems_and_the_file)
{
    temp_workdir dir;
    const auto shared = find_shared_log(dir.path(), {{"logs/", "A"}, {"logs/", "A"}});
    ASSERT_TRUE(shared);
    // The message names the resolved folder joined to the test directory and the file pattern with
    // its wildcard.
    EXPECT_EQ(shared_log_text(*shared), QStringLiteral("Sensor 1 and Sensor 2 would write their measurement logs into the same files (")
                                            + dir.path() + QStringLiteral("/logs/A/*Or_A.xlg)."));
}

// The reader takes the location from LOGNAME: a system without one is named as its files are.
TEST(shared_log_file, a_system_without_location_is_named_after_its_number)
{
    // An empty location gives "Sensor" plus the number. Any other location is used as it stands,
    // spaces included.
    EXPECT_EQ(log_label(QString(), 3), QStringLiteral("Sensor3"));
    EXPECT_EQ(log_label(QStringLiteral("Engine 2"), 3), QStringLiteral("Engine 2"));
    log_header_info header;
    header.log_name = log_file_name(QStringLiteral("2026121314"), log_label(QString(), 1));
    EXPECT_EQ(header.log_name, QStringLiteral("2026121314Or_Sensor1.xlg"));
    // The location read back from LOGNAME equals the label the name was built from.
    EXPECT_EQ(header.location(), QStringLiteral("Sensor1"));
}
