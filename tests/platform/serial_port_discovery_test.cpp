#include "platform/com_port_map.h"
#include "platform/serial_port_discovery.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>

using namespace kestra;

namespace {
QString same_path(const QString& p) { return p.startsWith(QStringLiteral("/missing")) ? QString() : p; }
QVector<int16_t> v(std::initializer_list<int16_t> l) { return QVector<int16_t>(l); }
} // namespace

TEST(serial_port_discovery, sorts_ascending_and_keeps_duplicates)
{
    kestra::test::trace_capture trace;
    port_enumeration e;
    e.device_paths = {QStringLiteral("/dev/ttyS9"), QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS0"),
                      QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0")};
    const QList<com_key_entry> keys{{3, QStringLiteral("/dev/ttyUSB0")}, {7, QStringLiteral("/dev/pts/4")},
                                    {8, QStringLiteral("/missing/dev")}, {10, QStringLiteral("/dev/pts/5")}};
    EXPECT_EQ(build_serial_port_list(e, keys, same_path), v({1, 3, 3, 7, 10, 10}));
    EXPECT_EQ(trace.lines.mid(0, 2), (QStringList{QStringLiteral("/dev/ttyS9"), QStringLiteral("COM10")}));
    EXPECT_EQ(trace.lines.size(), 12);
}

TEST(serial_port_discovery, no_ports_give_an_empty_list)
{
    EXPECT_TRUE(build_serial_port_list(port_enumeration{}, {}, same_path).isEmpty());
}

TEST(serial_port_discovery, a_failed_enumeration_traces_and_gives_an_empty_list)
{
    kestra::test::trace_capture trace;
    port_enumeration e;
    e.ok = false;
    e.error_text = QStringLiteral("/sys/class/tty: No such file or directory");
    e.device_paths = {QStringLiteral("/dev/ttyS0")};
    EXPECT_TRUE(build_serial_port_list(e, {{3, QStringLiteral("/dev/pts/1")}}, same_path).isEmpty());
    EXPECT_EQ(trace.lines, (QStringList{QStringLiteral("get_serial_port: Cannot Access to Registry"), e.error_text}));
}

TEST(com_port_map, a_com_key_names_the_device_else_ttyS)
{
    const QList<com_key_entry> keys{{3, QStringLiteral("/dev/ttyUSB0")}, {12, QStringLiteral("/dev/pts/7")},
                                    {12, QStringLiteral("/dev/pts/8")}};
    EXPECT_EQ(com_device_path(keys, 3), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(com_device_path(keys, 12), QStringLiteral("/dev/pts/7")); // the first key of a number wins
    EXPECT_EQ(com_device_path(keys, 1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(com_device_path({}, 4), QStringLiteral("/dev/ttyS3"));
}
