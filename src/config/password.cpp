/*
 * Keeps the station password as "pbkdf2-sha256$iterations$salt hex$key hex". hash_password draws a
 * 16-byte salt from the system random generator and derives a 32-byte key from the password's
 * UTF-8 bytes with OpenSSL's PBKDF2-HMAC-SHA256. parse_hash checks a stored value part by part.
 * password_matches re-derives with the stored salt and count, or compares plain text when the
 * value is not a valid hash. password_change reads passwd from the file at every call and writes
 * the new hash through ini_store.
 */
#include "config/password.h"
#include "config/ini_store.h"
#include "platform/trace.h"
#include <QRandomGenerator>
#include <openssl/evp.h>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

namespace kestra {

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int salt_bytes = 16;
constexpr int key_bytes = 32;
// A hand-edited count beyond this would freeze the dialogs at every keystroke.
constexpr int max_iterations = 1000000;

// The parsed form of a valid stored hash.
struct password_hash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// OpenSSL's PBKDF2 gives the same keys as Qt's QPasswordDigestor at about a tenth of its time,
// which is what lets a user's hash take the current advice's count without a slow login.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(key_bytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), key_bytes,
                          reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return QByteArray(); // compares unequal to every stored key
    return key;
}

// The checks ensure every character counts, since fromHex alone would skip invalid characters.
std::optional<QByteArray> from_hex(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || latin.size() % 2 != 0)
        return std::nullopt;
    for (const char c : latin)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(latin);
}

std::optional<password_hash> parse_hash(const QString& stored)
{
    // A valid value splits into exactly four parts, for example "pbkdf2-sha256$6000$<32 hex>$<64
    // hex>". Anything else falls back to the plain-text comparison.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != scheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const auto salt = from_hex(parts[2]);
    const auto key = from_hex(parts[3]);
    // The count must lie in 1..max_iterations and the key must decode to exactly 32 bytes. The
    // salt may be any non-empty, even-length hex string.
    if (!ok || iterations < 1 || iterations > max_iterations || !salt || !key || key->size() != key_bytes)
        return std::nullopt;
    return password_hash{iterations, *salt, *key};
}

// The time taken depends on the lengths only, never on where the first difference lies.
bool equal_in_constant_time(const QByteArray& a, const QByteArray& b)
{
    // A length mismatch marks the result unequal, but the loop still runs over the shorter length.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hash_password(const QString& password, int iterations)
{
    // The empty password stores "" so that the file shows no protection.
    if (password.isEmpty())
        return QString();
    // Four 32-bit words fill the 16-byte salt.
    std::array<quint32, salt_bytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray salt(salt_bytes, '\0');
    std::memcpy(salt.data(), words.data(), salt_bytes);
    return scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toHex())
        + QLatin1Char('$') + QString::fromLatin1(derive(password, salt, iterations).toHex());
}

bool is_password_hash(const QString& stored) { return parse_hash(stored).has_value(); }

int password_hash_cost(const QString& stored)
{
    const auto hash = parse_hash(stored);
    return hash ? hash->iterations : 0;
}

bool password_matches(const QString& stored, const QString& typed)
{
    if (const auto hash = parse_hash(stored))
        return equal_in_constant_time(derive(typed, hash->salt, hash->iterations), hash->key);
    // An empty stored value matches only empty typed text, which is why an unprotected stop is
    // enabled at once.
    return equal_in_constant_time(stored.toUtf8(), typed.toUtf8());
}

password_change::password_change(const ini_store& ini, int iterations) : ini_(ini), iterations_(iterations) {}

bool password_change::old_password_ok(const QString& old_typed) const
{
    return password_matches(ini_.read_setting(QStringLiteral("passwd")), old_typed);
}

QString password_change::settings_file() const { return ini_.file_path(); }

password_change_result password_change::apply(const QString& old_typed, const QString& new_password,
                                              const QString& confirmation) const
{
    // The order is old password, then confirmation, then write, so a wrong old password is
    // reported even when the new texts also differ.
    if (!old_password_ok(old_typed))
        return password_change_result::old_password_wrong;
    if (new_password != confirmation)
        return password_change_result::new_passwords_differ;
    // An empty new password hashes to "", which writes an empty passwd and removes the protection.
    if (!ini_.write_setting(QStringLiteral("passwd"), hash_password(new_password, iterations_))) {
        trace_line(QStringLiteral("password : cannot write ") + ini_.file_path());
        return password_change_result::write_failed;
    }
    return password_change_result::written;
}

} // namespace kestra
