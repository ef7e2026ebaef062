#include "config/ini_store.h"
#include "platform/file_replace.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <vector>

namespace kestra {

namespace {

// One physical line of the file: its bytes without the terminator, and the terminator as it
// was ("\r\n", "\n" or nothing at the end of the file), so untouched lines come back byte for
// byte; and its text.
struct raw_line {
    QByteArray text;
    QByteArray ending;
    QString decoded;
    bool utf8 = false; // the line's bytes were read as UTF-8
};

const QByteArray utf8_bom("\xEF\xBB\xBF");

// A value the station writes is Windows-1252; now and then its bytes are valid UTF-8 too
// ("MOTOR \xD6\x96" is also a Hebrew accent), and an editor's guess would change it. Such a line
// gets a comment line just above it naming a digest of its bytes: while they match, the line
// reads back as the station wrote it; once an editor changes the line, the guess applies again.
const QByteArray cp1252_mark = ";Windows-1252 ";

QByteArray mark_for(const QByteArray& line)
{
    return cp1252_mark + QCryptographicHash::hash(line, QCryptographicHash::Sha1).toHex().left(12);
}

bool has_bom(const QByteArray& bytes) { return bytes.startsWith(utf8_bom); }

std::vector<raw_line> split_lines(const QByteArray& file)
{
    // A byte-order mark is no part of the first line: with it, the section header would not be
    // found and every setting would read as missing.
    const QByteArray bytes = has_bom(file) ? file.mid(utf8_bom.size()) : file;
    // The file is decoded once: a converter per line costs more than all the rest of a read.
    // Windows-1252 gives one character per byte, so a line's text sits where its bytes do.
    const QString whole = from_cp1252(bytes);
    const bool aligned = whole.size() == bytes.size();
    const auto line_at = [&](qsizetype start, qsizetype length) {
        raw_line l;
        l.text = bytes.mid(start, length);
        if (const auto utf8 = utf8_text(l.text)) {
            l.decoded = *utf8;
            l.utf8 = true;
        } else {
            l.decoded = aligned ? whole.mid(start, length) : from_cp1252(l.text);
        }
        return l;
    };
    std::vector<raw_line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            lines.push_back(line_at(start, bytes.size() - start));
            break;
        }
        qsizetype end = lf;
        QByteArray ending("\n");
        if (end > start && bytes[end - 1] == '\r') {
            --end;
            ending = "\r\n";
        }
        lines.push_back(line_at(start, end - start));
        lines.back().ending = ending;
        start = lf + 1;
    }
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].utf8 && lines[i - 1].text == mark_for(lines[i].text)) {
            lines[i].decoded = from_cp1252(lines[i].text);
            lines[i].utf8 = false;
        }
    return lines;
}

// Keeps the mark above line at (see cp1252_mark) as its bytes need it; returns the line's index.
size_t keep_mark(std::vector<raw_line>& lines, size_t at)
{
    const bool marked = at > 0 && lines[at - 1].text.startsWith(cp1252_mark);
    const bool ambiguous = utf8_text(lines[at].text).has_value();
    if (ambiguous && marked) {
        lines[at - 1].text = mark_for(lines[at].text);
    } else if (ambiguous) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), raw_line{mark_for(lines[at].text), crlf, {}});
        ++at;
    } else if (marked) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at - 1));
        --at;
    }
    return at;
}

bool is_blank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trim_blanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

std::optional<QString> section_name(const QString& line)
{
    const QString t = trim_blanks(line);
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trim_blanks(t.mid(1, close - 1));
}

bool is_comment(const QString& line)
{
    const QString t = trim_blanks(line);
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

struct key_line {
    QString key;   // as spelled, trimmed
    QString value; // raw, untrimmed
};

std::optional<key_line> parse_key_line(const QString& line)
{
    if (is_comment(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    const QString key = trim_blanks(line.left(eq));
    if (key.isEmpty())
        return std::nullopt;
    return key_line{key, line.mid(eq + 1)};
}

bool same_name(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Where a key lives: the index of its line, or where a new line of the section goes.
struct key_place {
    std::optional<size_t> line;          // the key's line
    std::optional<size_t> section_end;   // after the last key (or the header) of the first section
};

key_place find_key(const std::vector<raw_line>& lines, const QString& section, const QString& key)
{
    key_place place;
    bool in_section = false;
    bool in_first_section = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i].decoded;
        if (const auto name = section_name(line)) {
            in_section = same_name(*name, section);
            in_first_section = in_section && !place.section_end;
            if (in_first_section)
                place.section_end = i + 1;
            continue;
        }
        if (!in_section)
            continue;
        const auto kl = parse_key_line(line);
        if (!kl)
            continue;
        // New keys go after the last key of the first section, ahead of any blank lines or
        // comments that introduce the next section.
        if (in_first_section)
            place.section_end = i + 1;
        if (!place.line && same_name(kl->key, key))
            place.line = i;
    }
    return place;
}

QString clean_value(QString value)
{
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    value.remove(QChar(0));
    return value;
}

bool is_uncut_key(const QString& key)
{
    static const QRegularExpression com_key(QStringLiteral("^com[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return same_name(key, QStringLiteral("passwd")) || com_key.match(key).hasMatch();
}

// What the file holds: nothing when it is absent, and also nothing (with the reason) when it is
// there but cannot be read, which is not the same for a writer.
struct file_bytes {
    QByteArray bytes;
    bool exists = false;
    QString unreadable; // why an existing file could not be read; empty when it was
};

file_bytes read_file(const QString& path)
{
    file_bytes out;
    QFile f(path);
    if (!f.exists())
        return out;
    out.exists = true;
    if (!f.open(QIODevice::ReadOnly)) {
        out.unreadable = f.errorString();
        return out;
    }
    out.bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        out.unreadable = f.errorString();
    return out;
}

} // namespace

QString settings_file_name() { return QString::fromLatin1(application_title) + QStringLiteral(".ini"); }

ini_store::ini_store(const QString& file_path, QString section)
    : path_(QFileInfo(file_path).absoluteFilePath()), section_(std::move(section))
{
}

QString ini_read_setting(const QByteArray& file, const QString& section, const QString& key)
{
    const auto lines = split_lines(file);
    // The key is matched without its blanks, and so is the choice of the cut.
    const QString name = trim_blanks(key);
    const key_place place = find_key(lines, section, name);
    if (!place.line)
        return QString();
    QString value = trim_blanks(parse_key_line(lines[*place.line].decoded)->value);
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            value = value.mid(1, value.size() - 2);
    }
    // The cut is the station section's own rule; later sections carry paths and passwords.
    if (!is_uncut_key(name) && section.compare(QLatin1String(application_title), Qt::CaseInsensitive) == 0)
        value.truncate(ini_store::max_value_length);
    return value;
}

QByteArray ini_write_setting(const QByteArray& file, const QString& section, const QString& key, const QString& value)
{
    auto lines = split_lines(file);
    const QString clean_key = trim_blanks(clean_value(key));
    const QString clean = clean_value(value);
    const key_place place = find_key(lines, section, clean_key);

    if (place.line) {
        raw_line& line = lines[*place.line];
        const QString spelled = parse_key_line(line.decoded)->key;
        line.text = to_cp1252(spelled + QLatin1Char('=') + clean);
        if (line.ending.isEmpty())
            line.ending = crlf;
        keep_mark(lines, *place.line);
    } else {
        // Only a line that gets a successor needs an end of its own; one that stays the last
        // keeps its bytes.
        const size_t at = place.section_end.value_or(lines.size());
        if (at == lines.size() && !lines.empty() && lines.back().ending.isEmpty())
            lines.back().ending = crlf;
        const raw_line entry{to_cp1252(clean_key + QLatin1Char('=') + clean), crlf, {}};
        if (place.section_end) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
            keep_mark(lines, at);
        } else {
            lines.push_back({to_cp1252(QLatin1Char('[') + section + QLatin1Char(']')), crlf, {}});
            lines.push_back(entry);
            keep_mark(lines, lines.size() - 1);
        }
    }

    // Every other byte stays, the byte-order mark and the lines an editor wrote in UTF-8 too:
    // the line written is Windows-1252, as the station always wrote it.
    QByteArray out = has_bom(file) ? utf8_bom : QByteArray();
    for (const auto& l : lines)
        out += l.text + l.ending;
    return out;
}

QStringList ini_encoding_notes(const QByteArray& file)
{
    QStringList notes;
    if (has_bom(file))
        notes << QStringLiteral("it starts with a UTF-8 byte-order mark, which is skipped");
    const auto lines = split_lines(file);
    QStringList utf8_lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].utf8)
            continue;
        const auto kl = parse_key_line(lines[i].decoded);
        utf8_lines << QStringLiteral("line ") + QString::number(i + 1) + (kl ? QStringLiteral(" (") + kl->key + QLatin1Char(')') : QString());
    }
    if (!utf8_lines.isEmpty())
        notes << QStringLiteral("UTF-8 text is read as such in ") + utf8_lines.join(QStringLiteral(", "));
    return notes;
}

QStringList ini_keys(const QByteArray& file, const QString& section)
{
    const auto lines = split_lines(file);
    QStringList out;
    bool in_section = false;
    for (const auto& raw : lines) {
        const QString& line = raw.decoded;
        if (const auto name = section_name(line)) {
            in_section = same_name(*name, section);
            continue;
        }
        if (!in_section)
            continue;
        if (const auto kl = parse_key_line(line)) {
            bool dup = false;
            for (const auto& k : out)
                dup = dup || same_name(k, kl->key);
            if (!dup)
                out << kl->key;
        }
    }
    return out;
}

QString ini_store::read_setting(const QString& key) const
{
    return ini_read_setting(read_file(path_).bytes, section_, key);
}

bool ini_store::write_setting(const QString& key, const QString& value) const { return write_settings({{key, value}}); }

bool ini_store::write_settings(const key_values& values) const
{
    if (values.empty())
        return true;
    const file_bytes file = read_file(path_);
    // Rewriting a file we could not read would replace every setting in it (the password too)
    // with the keys being written.
    if (!file.unreadable.isEmpty())
        return fail_write(QStringLiteral("it cannot be read: ") + file.unreadable);
    QByteArray out = file.bytes;
    for (const auto& [key, value] : values)
        out = ini_write_setting(out, section_, key, value);
    if (file.exists && out == file.bytes)
        return true;
    // A crash or a full disk leaves either the old or the new file, never half of one, and a
    // write that did not reach the disk is never taken for a save.
    const replace_outcome replaced = replace_file(path_, out);
    return replaced.ok || fail_write(replaced.error);
}

bool ini_store::fail_write(const QString& reason) const
{
    trace_line(QStringLiteral("settings: ") + path_ + QStringLiteral(" not written: ") + reason);
    write_failure_ = reason;
    return false;
}

QString settings_not_saved_text(const QString& file_path, const QString& reason)
{
    return QStringLiteral("The settings could not be saved in ") + QDir::toNativeSeparators(file_path) + QStringLiteral(" (")
           + reason + QStringLiteral("). They hold until the station ends; at the next start it reads the file as it is.");
}

QString ini_store::unreadable_reason() const { return read_file(path_).unreadable; }

QString ini_store::encoding_warning() const
{
    const QStringList notes = ini_encoding_notes(read_file(path_).bytes);
    if (notes.isEmpty())
        return QString();
    return QStringLiteral("The settings file ") + QDir::toNativeSeparators(path_) + QStringLiteral(" is not plain Windows-1252 text: ")
           + notes.join(QStringLiteral("; ")) + QStringLiteral(". What the station writes into it is Windows-1252.");
}

QStringList ini_store::keys() const { return ini_keys(read_file(path_).bytes, section_); }

} // namespace kestra
