/*
 * Checks that configured_com_devices takes from the station section, in file order, only keys
 * named COM plus a number, in any case, that have a non-empty value. "comport 1", the empty COM4
 * and COMX are all left out.
 */
#include "config/com_port_keys.h"
#include "config/ini_store.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;

TEST(com_port_keys, lists_the_device_keys_in_file_order)
{
    kestra::test::temp_workdir dir;
    ini_store ini(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    ini.write_setting(QStringLiteral("COM12"), QStringLiteral("/dev/pts/7"));
    ini.write_setting(QStringLiteral("comport 1"), QStringLiteral(" 3"));
    ini.write_setting(QStringLiteral("com3"), QStringLiteral("/dev/ttyUSB0"));
    ini.write_setting(QStringLiteral("COM4"), QString());
    ini.write_setting(QStringLiteral("COMX"), QStringLiteral("/dev/ttyUSB1"));
    const auto keys = configured_com_devices(ini);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].port_number, 12);
    EXPECT_EQ(keys[0].device, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(keys[1].port_number, 3);
    EXPECT_EQ(keys[1].device, QStringLiteral("/dev/ttyUSB0"));
}
