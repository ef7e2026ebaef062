// Arbitrary bytes as the settings file: every key read, then one key written and the result
// checked against the file it came from. The input is a first byte that picks the key, the
// file, and after the last NUL byte the value to write. Built as a libFuzzer target with clang;
// with other compilers the seed corpus in fuzz/corpus/ini replays as a test.
#include "config/ini_store.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kestra;

namespace {

const QString section = QString::fromLatin1(application_title);

[[noreturn]] void broken(const char* what, const QString& key)
{
    std::fprintf(stderr, "ini fuzz: %s (key \"%s\")\n", what, qPrintable(key));
    std::abort();
}

void check(bool ok, const char* what, const QString& key)
{
    if (!ok)
        broken(what, key);
}

bool same_name(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Keys the station writes, with the two kinds the length cut spares.
const std::array<QString, 8> station_keys{QStringLiteral("comport 1"), QStringLiteral("passwd"),   QStringLiteral("COM3"),
                                          QStringLiteral("location 2"), QStringLiteral("logpath 1"), QStringLiteral("IPAdr"),
                                          QStringLiteral("evtpath"),   QStringLiteral("eventfile_ena")};

// A key a program could mean to write: printable ASCII, not a comment, a section or an
// assignment of its own.
bool writable_key(const QString& key)
{
    if (key.isEmpty() || key.front().isSpace() || key.back().isSpace())
        return false;
    if (key.front() == QLatin1Char('[') || key.front() == QLatin1Char(';') || key.front() == QLatin1Char('#'))
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return c.unicode() == ' ' || c.unicode() == '\t' || (c.unicode() > 0x20 && c.unicode() < 0x7F && c != QLatin1Char('='));
    });
}

// The key to write: one of the station's, or one the file holds, as spelled there or in other
// letters and with blanks around it (the store matches names without case and blanks).
QString pick_key(uint8_t pick, const QStringList& file_keys)
{
    QStringList usable;
    for (const QString& k : file_keys)
        if (writable_key(k))
            usable << k;
    const int mode = pick & 3;
    const int index = pick >> 2;
    if (mode < 2 || usable.isEmpty())
        return station_keys[static_cast<size_t>(index) % station_keys.size()];
    const QString& k = usable[index % usable.size()];
    return mode == 2 ? k : QStringLiteral(" \t") + k.toUpper() + QStringLiteral(" ");
}

// What a read gives back after value was written under key.
QString read_back(const QString& key, const QString& value)
{
    QString stored = value;
    stored.remove(QLatin1Char('\r'));
    stored.remove(QLatin1Char('\n'));
    stored.remove(QChar(0));
    // The line is written in Windows-1252; bytes that are UTF-8 as well read as an editor's UTF-8.
    const QByteArray bytes = to_cp1252(stored);
    QString v = utf8_text(bytes).value_or(from_cp1252(bytes));
    while (!v.isEmpty() && (v.front() == QLatin1Char(' ') || v.front() == QLatin1Char('\t')))
        v.remove(0, 1);
    while (!v.isEmpty() && (v.back() == QLatin1Char(' ') || v.back() == QLatin1Char('\t')))
        v.chop(1);
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    const QString name = key.trimmed();
    const bool uncut = same_name(name, QStringLiteral("passwd"))
                       || (name.size() > 3 && name.startsWith(QLatin1String("com"), Qt::CaseInsensitive)
                           && std::all_of(name.begin() + 3, name.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }));
    if (!uncut)
        v.truncate(ini_store::max_value_length);
    return v;
}

// The keys of a list other than key, in order.
QStringList without(QStringList keys, const QString& key)
{
    keys.removeIf([&](const QString& k) { return same_name(k, key.trimmed()); });
    return keys;
}

// Only the bytes of one line may change, however many are added: whatever of the old file the
// new one does not repeat at its start or its end lies within one line.
bool one_line_changed(const QByteArray& before, const QByteArray& after)
{
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < limit && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < limit - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return !QByteArrayView(before).sliced(head, before.size() - head - tail).contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    [[maybe_unused]] static const bool quiet = (set_trace_enabled(false), true);
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype nul = rest.lastIndexOf('\0');
    const QByteArray file = nul < 0 ? rest : rest.left(nul);
    const QString value = nul < 0 ? QStringLiteral("\"9\" ") : from_cp1252(rest.mid(nul + 1));

    const QStringList keys_before = ini_keys(file, section);
    // Reading never fails; a value is cut unless its key is spared.
    std::array<QString, 8> values_before;
    const int checked = static_cast<int>(std::min<qsizetype>(keys_before.size(), values_before.size()));
    for (int i = 0; i < checked; ++i) {
        values_before[static_cast<size_t>(i)] = ini_read_setting(file, section, keys_before[i]);
        check(ini_read_setting(file, section, QLatin1Char(' ') + keys_before[i].toLower() + QLatin1Char('\t'))
                  == values_before[static_cast<size_t>(i)],
              "a key read differently in other letters", keys_before[i]);
    }

    const QString key = pick_key(data[0], keys_before);
    const QByteArray after = ini_write_setting(file, section, key, value);

    check(ini_read_setting(after, section, key) == read_back(key, value), "the written value does not read back", key);
    check(one_line_changed(file, after), "a write changed more than its own line", key);
    check(ini_write_setting(after, section, key, value) == after, "writing the same value again changed the file", key);

    const QStringList keys_after = ini_keys(after, section);
    check(std::any_of(keys_after.begin(), keys_after.end(), [&](const QString& k) { return same_name(k, key.trimmed()); }),
          "the written key is not listed", key);
    check(without(keys_after, key) == without(keys_before, key), "other keys changed by a write", key);
    for (int i = 0; i < checked; ++i)
        if (!same_name(keys_before[i], key.trimmed()))
            check(ini_read_setting(after, section, keys_before[i]) == values_before[static_cast<size_t>(i)],
                  "another key's value changed by a write", keys_before[i]);
    return 0;
}
