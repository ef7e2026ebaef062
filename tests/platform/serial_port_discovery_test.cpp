/*
 * Checks how build_serial_port_list numbers serial devices as COM ports. Built-in ttyS ports come
 * first, then USB and ACM adapters in by-id link order, and COM key entries pin numbers to paths.
 * Each test feeds a port_enumeration and a key list through the function with same_path as the
 * path check. It then flattens the result with described or numbers so a whole list is compared at
 * once. A parameter table covers the numbering rules, and single tests cover sorting, report-order
 * independence, descriptions, failed enumerations, by_id_links on a real directory of symlinks,
 * and com_device_path lookup.
 */
#include "platform/com_port_map.h"
#include "platform/serial_port_discovery.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
// Used as the path check: any path under /missing comes back empty and every other path comes back
// unchanged. Keys naming /missing paths therefore behave as devices that are away: their numbers
// stay reserved but they are not listed.
QString same_path(const QString& p) { return p.startsWith(QStringLiteral("/missing")) ? QString() : p; }
// Keeps only the numbers, in list order and with duplicates, for tests about numbering alone.
QVector<int16_t> numbers(const QVector<discovered_port>& list)
{
    QVector<int16_t> out;
    for (const auto& p : list)
        out << p.number;
    return out;
}
// Builds the expected QVector from a brace list so EXPECT_EQ compares like types.
QVector<int16_t> v(std::initializer_list<int16_t> l) { return QVector<int16_t>(l); }

// "number device [-> unpinned path]" per port, in list order.
QStringList described(const QVector<discovered_port>& list)
{
    QStringList out;
    for (const auto& p : list)
        out << QString::number(p.number) + QLatin1Char(' ') + p.device
                   + (p.unpinned_path.isEmpty() ? QString() : QStringLiteral(" -> ") + p.unpinned_path);
    return out;
}

// The aggregate order is name, description, by-id link, so by_id lands third. An empty by_id means
// the device has no by-id link, and such a USB device opens by its own name.
present_serial_device dev(const char* name, const char* by_id = "", const char* description = "")
{
    return {QString::fromLatin1(name), QString::fromLatin1(description), QString::fromLatin1(by_id)};
}

// Sorted by name the Arduino link comes before FTDI, and FTDI before Prolific, which is why FTDI
// gets the lower number whatever its ttyUSB index.
const char ftdi[] = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const char prolific[] = "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0";
const char arduino[] = "/dev/serial/by-id/usb-Arduino_Uno_7573530-if00";

// One table row: devices in the order the enumeration reports them, COM key entries, and the
// expected described() lines in list order.
struct discovery_case {
    const char* name;
    QList<present_serial_device> devices;
    QList<com_key_entry> keys;
    QStringList expected;
};

// gtest finds this PrintTo by argument lookup and prints a failing parameter by its name only.
void PrintTo(const discovery_case& c, std::ostream* os) { *os << c.name; }

class discovery_table : public ::testing::TestWithParam<discovery_case> {};

// The trace_capture collects the function's trace lines while it lives, so they stay out of the
// test output.
TEST_P(discovery_table, numbers_every_reported_device)
{
    kestra::test::trace_capture trace;
    port_enumeration e;
    e.devices = GetParam().devices;
    EXPECT_EQ(described(build_serial_port_list(e, GetParam().keys, same_path)), GetParam().expected);
}

// Built once at namespace scope so the table's expected strings can append it with +.
const QString ftdi_path = QString::fromLatin1(ftdi);

// ttyS ports take their index plus one. In the case where a key gives 1 to the FTDI link, ttyUSB0
// takes 1 and ttyS1 keeps 2. The missing key reserves 3, so ttyS0 moves to 4. A moved built-in
// port shows "-> /dev/ttyS0" while a port on its own or key number shows no path. The last
// argument names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(
    ports, discovery_table,
    ::testing::Values(
        discovery_case{"built_in_ports_are_ttyS_plus_one", {dev("/dev/ttyS1"), dev("/dev/ttyS0")}, {},
                       {"1 /dev/ttyS0", "2 /dev/ttyS1"}},
        discovery_case{"usb_takes_the_next_number_after_the_built_in_ports",
                       {dev("/dev/ttyUSB0", ftdi), dev("/dev/ttyS0"), dev("/dev/ttyS1")}, {},
                       {"1 /dev/ttyS0", "2 /dev/ttyS1", QStringLiteral("3 /dev/ttyUSB0 -> ") + ftdi_path}},
        discovery_case{"usb_without_a_by_id_link_opens_by_its_name", {dev("/dev/ttyUSB3")}, {},
                       {"1 /dev/ttyUSB3 -> /dev/ttyUSB3"}},
        discovery_case{"acm_devices_are_numbered_like_usb", {dev("/dev/ttyACM0", arduino), dev("/dev/ttyS0")}, {},
                       {"1 /dev/ttyS0", QStringLiteral("2 /dev/ttyACM0 -> ") + QString::fromLatin1(arduino)}},
        // In the order of the by-id links, not the order reported nor of the ttyUSB numbers.
        discovery_case{"several_adapters_are_numbered_in_by_id_order",
                       {dev("/dev/ttyUSB0", prolific), dev("/dev/ttyUSB1", ftdi), dev("/dev/ttyS0")}, {},
                       {"1 /dev/ttyS0", QStringLiteral("2 /dev/ttyUSB1 -> ") + ftdi_path,
                        QStringLiteral("3 /dev/ttyUSB0 -> ") + QString::fromLatin1(prolific)}},
        discovery_case{"replugged_onto_another_ttyUSB_the_numbers_stay",
                       {dev("/dev/ttyS0"), dev("/dev/ttyUSB2", ftdi), dev("/dev/ttyUSB0", prolific)}, {},
                       {"1 /dev/ttyS0", QStringLiteral("2 /dev/ttyUSB2 -> ") + ftdi_path,
                        QStringLiteral("3 /dev/ttyUSB0 -> ") + QString::fromLatin1(prolific)}},
        discovery_case{"a_key_naming_the_by_id_link_gives_the_number",
                       {dev("/dev/ttyS0"), dev("/dev/ttyUSB1", ftdi)}, {{7, ftdi_path}}, {"1 /dev/ttyS0", "7 /dev/ttyUSB1"}},
        discovery_case{"a_key_naming_the_device_gives_the_number", {dev("/dev/ttyACM0", arduino)},
                       {{4, QStringLiteral("/dev/ttyACM0")}}, {"4 /dev/ttyACM0"}},
        // A key's number stays its device's while that device is away, so nothing else takes it.
        discovery_case{"numbers_of_keys_are_not_given_away",
                       {dev("/dev/ttyS0"), dev("/dev/ttyUSB0", prolific)},
                       {{2, QStringLiteral("/missing/usb-absent")}, {3, QStringLiteral("/dev/pts/4")}},
                       {"1 /dev/ttyS0", "3 /dev/pts/4",
                        QStringLiteral("4 /dev/ttyUSB0 -> ") + QString::fromLatin1(prolific)}},
        // Under the key's number the port would be a second "COM1" that opens the adapter.
        discovery_case{"a_built_in_port_under_a_keys_number_takes_the_next_free_one",
                       {dev("/dev/ttyS0"), dev("/dev/ttyS1"), dev("/dev/ttyUSB0", ftdi)},
                       {{1, ftdi_path}, {3, QStringLiteral("/missing/usb-absent")}},
                       {"1 /dev/ttyUSB0", "2 /dev/ttyS1", "4 /dev/ttyS0 -> /dev/ttyS0"}},
        discovery_case{"usb_comes_after_a_moved_built_in_port",
                       {dev("/dev/ttyS0"), dev("/dev/ttyUSB1", prolific)}, {{1, QStringLiteral("/dev/pts/2")}},
                       {"1 /dev/pts/2", "2 /dev/ttyS0 -> /dev/ttyS0",
                        QStringLiteral("3 /dev/ttyUSB1 -> ") + QString::fromLatin1(prolific)}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Numbers come out as 1 ttyS0, 3 ttyUSB0 by key, 4 ttyS2, 7 pts/4, 10 and 10 for the duplicate
// keys, 11 ttyS9 and 12 ttyACM0. The /missing key reserves 8 without being listed, and ACM follows
// the highest number in use.
TEST(serial_port_discovery, sorts_ascending_and_keeps_duplicates)
{
    kestra::test::trace_capture trace;
    port_enumeration e;
    e.devices = {dev("/dev/ttyS9"), dev("/dev/ttyS2"), dev("/dev/ttyS0"), dev("/dev/ttyUSB0"), dev("/dev/ttyACM0")};
    const QList<com_key_entry> keys{{3, QStringLiteral("/dev/ttyUSB0")}, {7, QStringLiteral("/dev/pts/4")},
                                    {8, QStringLiteral("/missing/dev")}, {10, QStringLiteral("/dev/pts/5")},
                                    {10, QStringLiteral("/dev/pts/6")}};
    // ttyS2 and ttyS9 give up 3 and 10 to the keys and take 4 and 11.
    EXPECT_EQ(numbers(build_serial_port_list(e, keys, same_path)), v({1, 3, 4, 7, 10, 10, 11, 12}));
    // The first port traces its device and then its COM name; eight listed ports give 16 lines,
    // two per port.
    EXPECT_EQ(trace.lines.mid(0, 2), (QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("COM1")}));
    EXPECT_EQ(trace.lines.size(), 16);
}

// Each turn moves the first device to the end, so the loop tries every rotation. Each must match
// the first result, which shows that numbering depends on names and by-id links, not report order.
TEST(serial_port_discovery, a_device_keeps_its_number_whatever_the_report_order)
{
    port_enumeration e;
    e.devices = {dev("/dev/ttyUSB1", ftdi), dev("/dev/ttyS0"), dev("/dev/ttyACM0", arduino), dev("/dev/ttyUSB0", prolific),
                 dev("/dev/ttyUSB4")};
    kestra::test::trace_capture trace;
    const QStringList first = described(build_serial_port_list(e, {}, same_path));
    for (int turn = 0; turn < e.devices.size(); ++turn) {
        e.devices.move(0, e.devices.size() - 1);
        EXPECT_EQ(described(build_serial_port_list(e, {}, same_path)), first) << "turn " << turn;
    }
}

TEST(serial_port_discovery, the_description_comes_with_the_port)
{
    kestra::test::trace_capture trace;
    port_enumeration e;
    e.devices = {dev("/dev/ttyUSB0", ftdi, "FT232R USB UART")};
    const auto list = build_serial_port_list(e, {}, same_path);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].description, QStringLiteral("FT232R USB UART"));
}

TEST(serial_port_discovery, no_ports_give_an_empty_list)
{
    EXPECT_TRUE(build_serial_port_list(port_enumeration{}, {}, same_path).isEmpty());
}

// When enumeration fails the reported ttyS0 is dropped. The keys' devices are still listed, sorted
// by number, and the /missing key is skipped. The trace starts with a fixed message followed by
// error_text, and with no keys the list is empty.
TEST(serial_port_discovery, a_failed_enumeration_traces_and_still_lists_the_keys_devices)
{
    kestra::test::trace_capture trace;
    port_enumeration e;
    e.ok = false;
    e.error_text = QStringLiteral("/sys/class/tty: No such file or directory");
    e.devices = {dev("/dev/ttyS0")};
    EXPECT_EQ(described(build_serial_port_list(
                  e, {{3, QStringLiteral("/dev/pts/1")}, {2, QStringLiteral("/missing/usb")}, {1, QStringLiteral("/dev/pts/0")}},
                  same_path)),
              (QStringList{"1 /dev/pts/0", "3 /dev/pts/1"}));
    EXPECT_EQ(trace.lines.mid(0, 2), (QStringList{QStringLiteral("get_serial_port: Cannot Access to Registry"), e.error_text}));
    EXPECT_TRUE(build_serial_port_list(e, {}, same_path).isEmpty());
}

TEST(serial_port_discovery, by_id_links_are_found_for_device_files)
{
    kestra::test::temp_workdir dir;
    dir.put(QStringLiteral("ttyUSB0"), QByteArray());
    // A device node stands behind a real link; /dev/null is one every machine has.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.file(QStringLiteral("usb-B_device-if00-port0"))));
    // Two links reach the same file; the map keeps usb-A, the first by name, and drops usb-Z.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("ttyUSB0")), dir.file(QStringLiteral("usb-A_adapter-if00-port0"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("ttyUSB0")), dir.file(QStringLiteral("usb-Z_same-if00-port0"))));
    // A link to a file that does not exist resolves to no device and is left out of the map.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("gone")), dir.file(QStringLiteral("usb-dangling"))));
    const auto links = by_id_links(dir.path());
    // Map keys are canonical targets, so the expected key is canonicalised too in case the temp
    // directory sits behind a symlink.
    const QString usb0 = QFileInfo(dir.file(QStringLiteral("ttyUSB0"))).canonicalFilePath();
    EXPECT_EQ(links.value(QStringLiteral("/dev/null")), dir.file(QStringLiteral("usb-B_device-if00-port0")));
    EXPECT_EQ(links.value(usb0), QFileInfo(dir.file(QStringLiteral("usb-A_adapter-if00-port0"))).absoluteFilePath())
        << "the first link by name";
    EXPECT_EQ(links.size(), 2) << "a dangling link names no device";
    EXPECT_TRUE(by_id_links(dir.file(QStringLiteral("missing"))).isEmpty());
}

// Lookup order is: a key for the number, then the discovered port's unpinned path, then its
// device, then ttyS of number minus one. So 4 with nothing known gives /dev/ttyS3, and port 1,
// which has no unpinned path, gives its device.
TEST(com_port_map, a_com_key_names_the_device_else_a_discovered_path_else_ttyS)
{
    const QList<com_key_entry> keys{{3, QStringLiteral("/dev/ttyUSB0")}, {12, QStringLiteral("/dev/pts/7")},
                                    {12, QStringLiteral("/dev/pts/8")}};
    const QVector<discovered_port> found{{1, QStringLiteral("/dev/ttyS0"), {}, {}},
                                         {3, QStringLiteral("/dev/ttyUSB1"), {}, QString::fromLatin1(prolific)},
                                         {5, QStringLiteral("/dev/ttyUSB0"), {}, QString::fromLatin1(ftdi)}};
    EXPECT_EQ(com_device_path(keys, 3, found), QStringLiteral("/dev/ttyUSB0")) << "the key wins";
    EXPECT_EQ(com_device_path(keys, 12), QStringLiteral("/dev/pts/7")); // the first key of a number wins
    EXPECT_EQ(com_device_path(keys, 5, found), QString::fromLatin1(ftdi));
    EXPECT_EQ(com_device_path(keys, 1, found), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(com_device_path({}, 4), QStringLiteral("/dev/ttyS3"));
}
