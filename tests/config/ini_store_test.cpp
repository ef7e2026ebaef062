/*
 * Tests ini_store, which reads and writes one named section of a settings file. It covers
 * case-free matching of section and key names, trimmed and unquoted values, and the 69-character
 * cut for most keys of the station section. It also covers in-place rewriting that leaves every
 * other byte as it was, CRLF line ends, and Windows-1252 values told apart from an editor's UTF-8
 * lines. Last, it checks that a file that exists but cannot be read is never written.
 */
#include "config/ini_store.h"
#include "support/temp_workdir.h"
#include "support/unprivileged.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::crlf_lines;
using kestra::test::run_unprivileged;
using kestra::test::temp_workdir;

namespace {
// Each test gets its own temporary directory; put() stores text with its lines ended by CRLF, and
// file() returns the raw bytes for exact comparison.
struct ini_fixture : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    void put(const char* text) { dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(text)); }
    QByteArray file() const { return dir.get(QStringLiteral("Kestra-Logger.ini")); }
};
} // namespace

TEST_F(ini_fixture, missing_file_section_or_key_reads_empty)
{
    // No file at all, then a file without the station section, then the section without the key:
    // each reads as an empty string.
    EXPECT_EQ(ini.read_setting(QStringLiteral("max_sensors")), QString());
    put("[Other]\nmax_sensors=3\n");
    EXPECT_EQ(ini.read_setting(QStringLiteral("max_sensors")), QString());
    put("[Kestra-Logger]\nupd_periode=100\n");
    EXPECT_EQ(ini.read_setting(QStringLiteral("max_sensors")), QString());
}

TEST_F(ini_fixture, names_match_without_case_and_values_are_trimmed_and_unquoted)
{
    // The lower-case header still names the station section; blanks around key and value go, the
    // quotes around Relay A go, and " 3" reads as 3.
    put("[kestra-logger]\nIPPort=502\n  location 1 =  Engine 1  \ntext_almrel1 2=\"Relay A\"\ncomport 1= 3\n");
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPport")), QStringLiteral("502"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("LOCATION 1")), QStringLiteral("Engine 1"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("text_almrel1 2")), QStringLiteral("Relay A"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("comport 1")), QStringLiteral("3"));
}

TEST_F(ini_fixture, first_of_duplicate_keys_wins_and_comments_are_no_keys)
{
    put("[Kestra-Logger]\n;max_sensors=9\nmax_sensors=2\nmax_sensors=5\n");
    // The first max_sensors line wins; the line starting with ';' is a comment, so neither it nor
    // a lookup by its text finds a key.
    EXPECT_EQ(ini.read_setting(QStringLiteral("max_sensors")), QStringLiteral("2"));
    EXPECT_EQ(ini.read_setting(QStringLiteral(";max_sensors")), QString());
}

TEST_F(ini_fixture, long_values_are_cut_to_69_except_password_and_device_keys)
{
    const QString eighty = QString(80, QLatin1Char('d'));
    const QString device = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-extra-long");
    ASSERT_TRUE(ini.write_setting(QStringLiteral("logpath 1"), eighty));
    ASSERT_TRUE(ini.write_setting(QStringLiteral("passwd"), eighty));
    ASSERT_TRUE(ini.write_setting(QStringLiteral("COM3"), device));
    // logpath 1 keeps its first 69 characters, while passwd and the COM device path, longer than
    // 69, read back whole.
    EXPECT_EQ(ini.read_setting(QStringLiteral("logpath 1")), eighty.left(69));
    EXPECT_EQ(ini.read_setting(QStringLiteral("passwd")), eighty);
    EXPECT_EQ(ini.read_setting(QStringLiteral("com3")), device);
    // The key is a name whatever blanks surround it, for the cut as for the match.
    EXPECT_EQ(ini.read_setting(QStringLiteral(" COM3\t")), device);
    EXPECT_EQ(ini.read_setting(QStringLiteral("\tpasswd ")), eighty);
    // The cut is the station section's rule only: a later section holds long paths and passwords.
    const ini_store other(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("MQTT"));
    ASSERT_TRUE(other.write_setting(QStringLiteral("cafile"), eighty));
    EXPECT_EQ(other.read_setting(QStringLiteral("cafile")), eighty);
}

TEST_F(ini_fixture, write_creates_file_and_section_in_crlf)
{
    ASSERT_TRUE(ini.write_setting(QStringLiteral("max_sensors"), QStringLiteral(" 2")));
    // A missing file is created with the section header; the value is written as given, leading
    // blank included, and only reading trims it.
    EXPECT_EQ(file(), QByteArray("[Kestra-Logger]\r\nmax_sensors= 2\r\n"));
}

TEST_F(ini_fixture, write_replaces_in_place_and_keeps_every_other_byte)
{
    put("; station settings\n[Other]\nadc_offset=1\n\n[KESTRA-LOGGER]\nIPPort=502\n; a comment\nAdc_Offset = 459\nzzz=unknown\n\n[Tail]\nx=y\n");
    const QByteArray before = file();
    ASSERT_TRUE(ini.write_setting(QStringLiteral("adc_offset"), QStringLiteral("479")));
    QByteArray expected = before;
    // Only the matched line in the station section changes: its key keeps the file's spelling, the
    // blanks around '=' go, and adc_offset under [Other] stays 1.
    expected.replace("Adc_Offset = 459", "Adc_Offset=479");
    EXPECT_EQ(file(), expected);
}

TEST_F(ini_fixture, new_keys_go_to_the_end_of_the_section_not_behind_the_next_one)
{
    put("[Kestra-Logger]\na=1\n\n[Tail]\nx=y\n");
    ASSERT_TRUE(ini.write_setting(QStringLiteral("b"), QStringLiteral("2")));
    // b=2 follows the last key line, ahead of the blank line before [Tail].
    EXPECT_EQ(file(), crlf_lines("[Kestra-Logger]\na=1\nb=2\n\n[Tail]\nx=y\n"));
}

TEST_F(ini_fixture, a_last_line_without_terminator_is_ended_only_when_a_line_follows_it)
{
    struct row {
        const char* before;
        const char* after;
    };
    // In the first row the unterminated a=1 gets CRLF before b=2, and in the second x=y is ended
    // before a new station section is added. In the third the unterminated x=y closes [Tail] with
    // no line after it, so it stays as it was.
    for (const row r : {row{"[Kestra-Logger]\r\na=1", "[Kestra-Logger]\r\na=1\r\nb=2\r\n"},
                        row{"[Other]\r\nx=y", "[Other]\r\nx=y\r\n[Kestra-Logger]\r\nb=2\r\n"},
                        row{"[Kestra-Logger]\r\na=1\r\n[Tail]\r\nx=y", "[Kestra-Logger]\r\na=1\r\nb=2\r\n[Tail]\r\nx=y"}}) {
        dir.put(QStringLiteral("Kestra-Logger.ini"), QByteArray(r.before));
        ASSERT_TRUE(ini.write_setting(QStringLiteral("b"), QStringLiteral("2")));
        EXPECT_EQ(file(), QByteArray(r.after)) << r.before;
    }
}

TEST_F(ini_fixture, line_breaks_and_nul_in_a_value_never_become_lines)
{
    put("[Kestra-Logger]\npasswd=secret\n");
    ASSERT_TRUE(ini.write_setting(QStringLiteral("location 1"), QStringLiteral("x\r\npasswd=\n") + QChar(0) + QStringLiteral("y")));
    // CR, LF and NUL are dropped from the value, so the text "passwd=" stays inside location 1 and
    // the real passwd is untouched.
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 1")), QStringLiteral("xpasswd=y"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("passwd")), QStringLiteral("secret"));
    EXPECT_EQ(file().count('\n'), 3);
}

TEST_F(ini_fixture, values_are_windows_1252)
{
    ASSERT_TRUE(ini.write_setting(QStringLiteral("location 1"), QStringLiteral("Motor Süd €")));
    // The file holds the single Windows-1252 bytes rather than UTF-8, and reading turns them back
    // into the same text.
    EXPECT_TRUE(file().contains("location 1=Motor S\xFC" "d \x80"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 1")), QStringLiteral("Motor Süd €"));
}

TEST_F(ini_fixture, lists_keys_in_file_order)
{
    put("[Kestra-Logger]\nCOM3=/dev/ttyUSB0\nmax_sensors=1\ncom3=/dev/other\n[X]\nCOM4=/dev/null\n");
    // Only station-section keys, each once: the later com3 repeats COM3 without regard to case,
    // and COM4 belongs to [X].
    EXPECT_EQ(ini.keys(), (QStringList{QStringLiteral("COM3"), QStringLiteral("max_sensors")}));
}

TEST_F(ini_fixture, write_to_an_unwritable_place_reports_failure_with_the_reason)
{
    ini_store nowhere(dir.file(QStringLiteral("missing/dir/Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    // write_failure() stays empty until a write fails; the missing directories make this one fail.
    EXPECT_TRUE(nowhere.write_failure().isEmpty());
    EXPECT_FALSE(nowhere.write_setting(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(nowhere.write_failure().isEmpty());
    settings_writes writes{nowhere};
    writes(QStringLiteral("a"), QStringLiteral("1"));
    writes(QStringLiteral("b"), QStringLiteral("2"));
    // settings_writes takes key-value pairs through its call operator, and save() returns the same
    // failure text as the store.
    EXPECT_EQ(writes.save(), nowhere.write_failure());
    EXPECT_EQ(settings_not_saved_text(QStringLiteral("/x/Kestra-Logger.ini"), QStringLiteral("Permission denied")),
              QStringLiteral("The settings could not be saved in /x/Kestra-Logger.ini (Permission denied). They hold until "
                             "the station ends; at the next start it reads the file as it is."));
}

// An editor's "UTF-8 with BOM": without the skip the section header is not found, every setting
// reads as missing and the next write appends a second section that the first one shadows.
TEST_F(ini_fixture, a_byte_order_mark_is_skipped_and_named_and_a_write_changes_only_its_line)
{
    const QByteArray bom("\xEF\xBB\xBF");
    dir.put(QStringLiteral("Kestra-Logger.ini"), bom + crlf_lines("[Kestra-Logger]\nmax_sensors=2\npasswd=secret\n"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("max_sensors")), QStringLiteral("2"));
    EXPECT_EQ(ini.keys(), (QStringList{QStringLiteral("max_sensors"), QStringLiteral("passwd")}));
    EXPECT_TRUE(ini.encoding_warning().contains(QStringLiteral("it starts with a UTF-8 byte-order mark, which is skipped")))
        << ini.encoding_warning().toStdString();
    ASSERT_TRUE(ini.write_setting(QStringLiteral("max_sensors"), QStringLiteral("3")));
    ASSERT_TRUE(ini.write_setting(QStringLiteral("location 1"), QStringLiteral("Süd")));
    // The mark stays at the start, max_sensors changes in place, and location 1 is appended after
    // passwd.
    EXPECT_EQ(file(), bom + crlf_lines("[Kestra-Logger]\nmax_sensors=3\npasswd=secret\nlocation 1=S\xFC" "d\n"))
        << "one section, and the written line in Windows-1252";
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 1")), QStringLiteral("Süd"));
}

TEST_F(ini_fixture, utf8_lines_are_read_as_such_and_named_and_stay_as_they_are)
{
    // "Süd" and "€" in UTF-8; the snowman has no Windows-1252 byte and keeps its own.
    dir.put(QStringLiteral("Kestra-Logger.ini"),
            crlf_lines("[Kestra-Logger]\nlocation 1=Motor S\xC3\xBC" "d\ntext_almrel1 1=\xE2\x82\xAC 5\n"
                       "location 2=Caf\xE9\ntext_almrel2 1=\xE2\x98\x83\n"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 1")), QStringLiteral("Motor Süd"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("text_almrel1 1")), QStringLiteral("€ 5"));
    // A line whose bytes are not valid UTF-8 is read as Windows-1252.
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 2")), QStringLiteral("Café")) << "Windows-1252 stays Windows-1252";
    EXPECT_EQ(ini.read_setting(QStringLiteral("text_almrel2 1")), QString(QChar(0x2603)));
    EXPECT_TRUE(ini.encoding_warning().contains(
        QStringLiteral("UTF-8 text is read as such in line 2 (location 1), line 3 (text_almrel1 1), line 5 (text_almrel2 1)")))
        << ini.encoding_warning().toStdString();

    const QByteArray before = file();
    ASSERT_TRUE(ini.write_setting(QStringLiteral("location 3"), QStringLiteral("Öl")));
    // Appending a key adds only its Windows-1252 line; the editor's UTF-8 lines keep their bytes
    // and still read as before.
    EXPECT_EQ(file(), before + "location 3=\xD6l\r\n");
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 1")), QStringLiteral("Motor Süd"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 3")), QStringLiteral("Öl"));
}

// A settings file that is there but cannot be read is not an absent one: writing would replace
// every setting in it, the password too, with the one key written.
TEST_F(ini_fixture, a_file_that_exists_but_cannot_be_read_is_never_written)
{
    put("[Kestra-Logger]\nmax_sensors=2\npasswd=secret\n");
    const QByteArray before = file();
    // Writable but not readable: only the refusal keeps the file as it was.
    QFile::setPermissions(dir.file(QStringLiteral("Kestra-Logger.ini")),
                          QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    // The directory stays open to the unprivileged user, so only the file's mode stops it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    EXPECT_TRUE(run_unprivileged([this] {
        // The check runs as the unprivileged user so that the file's mode applies;
        // unreadable_reason() must name the problem and the write must be refused.
        return !ini.unreadable_reason().isEmpty() && !ini.write_setting(QStringLiteral("adc_offset"), QStringLiteral("479"));
    }));
    EXPECT_EQ(file(), before);

    // A directory where the file should be: unreadable for everybody.
    temp_workdir other;
    QDir(other.path()).mkdir(QStringLiteral("Kestra-Logger.ini"));
    const ini_store folder(other.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    EXPECT_FALSE(folder.unreadable_reason().isEmpty());
    EXPECT_FALSE(folder.write_setting(QStringLiteral("adc_offset"), QStringLiteral("479")));
    EXPECT_TRUE(QFileInfo(other.file(QStringLiteral("Kestra-Logger.ini"))).isDir());
    // A file that is simply absent has no unreadable reason, so writing may create it.
    EXPECT_TRUE(ini_store(dir.file(QStringLiteral("absent.ini")), QStringLiteral("Kestra-Logger")).unreadable_reason().isEmpty());
}

// Values the station wrote whose Windows-1252 bytes happen to be valid UTF-8 too: they read back
// as written, whatever else the file holds; once an editor changes such a line, it is the
// editor's again and UTF-8 is read as such.
TEST_F(ini_fixture, a_value_the_station_wrote_keeps_its_text_even_when_its_bytes_look_like_utf8)
{
    put("[Kestra-Logger]\nmax_sensors=2\nlocation 2=Motor S\xC3\xBC" "d\n");
    const QString ambiguous = QStringLiteral("MOTOR Ö–1"); // D6 96 in Windows-1252: U+0596 in UTF-8
    ASSERT_TRUE(ini.write_setting(QStringLiteral("location 1"), ambiguous));
    // write_settings takes several pairs in one call: max_sensors changes in place and
    // text_almrel1 1 is appended.
    ASSERT_TRUE(ini.write_settings({{QStringLiteral("text_almrel1 1"), QStringLiteral("Â©")}, {QStringLiteral("max_sensors"), QStringLiteral("3")}}));
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 1")), ambiguous);
    EXPECT_EQ(ini.read_setting(QStringLiteral("text_almrel1 1")), QStringLiteral("Â©"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 2")), QStringLiteral("Motor Süd")) << "an editor's UTF-8 line";
    // Keys come in file order, the new ones at the end in the order written; the ';'-led lines
    // that mark station-written values are not keys.
    EXPECT_EQ(ini.keys(), (QStringList{QStringLiteral("max_sensors"), QStringLiteral("location 2"), QStringLiteral("location 1"),
                                       QStringLiteral("text_almrel1 1")}));
    EXPECT_TRUE(ini.encoding_warning().contains(QStringLiteral("line 3 (location 2)"))) << ini.encoding_warning().toStdString();
    // Only the editor's line is named in the warning, not the station's ambiguous one.
    EXPECT_FALSE(ini.encoding_warning().contains(QStringLiteral("location 1"))) << ini.encoding_warning().toStdString();

    // Written again with plain text, the line needs no mark any more, and none is left.
    ASSERT_TRUE(ini.write_setting(QStringLiteral("location 1"), QStringLiteral("Engine 1")));
    // The one mark left belongs to text_almrel1 1.
    EXPECT_EQ(file().count(";Windows-1252 "), 1);
    // An editor puts its own UTF-8 text under the mark: the mark no longer fits and the guess applies.
    QByteArray edited = file();
    edited.replace("text_almrel1 1=\xC2\xA9", "text_almrel1 1=\xC3\xA9t\xC3\xA9");
    dir.put(QStringLiteral("Kestra-Logger.ini"), edited);
    // After the edit, the bytes under the mark are read as UTF-8, giving the editor's text.
    EXPECT_EQ(ini.read_setting(QStringLiteral("text_almrel1 1")), QStringLiteral("été"));
}
