#include "platform/text_codec.h"
#include <gtest/gtest.h>

using namespace kestra;

TEST(text_codec, windows_1252_round_trips_every_byte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(to_cp1252(from_cp1252(all)), all);
    EXPECT_EQ(from_cp1252(QByteArray("\x80\xFC")), QStringLiteral("€ü"));
}

TEST(text_codec, names_the_first_character_windows_1252_cannot_hold)
{
    struct row {
        QString text;
        QString first;
    };
    const row rows[] = {
        {QStringLiteral("Engine 1 – Öl €"), QString()}, // the en dash and the Euro sign are in the code page
        {QString(), QString()},
        {QStringLiteral("Tab\there"), QString()},       // control characters are bytes of the code page
        {QStringLiteral("Motor Ω2 中"), QStringLiteral("Ω")},
        {QStringLiteral("Halle 中"), QStringLiteral("中")},
        {QStringLiteral("Pump 🚢 deck"), QStringLiteral("🚢")},
        {QStringLiteral("Ａ"), QStringLiteral("Ａ")},   // full width: the encoder's best fit "A" is another text
        {QString(QChar(0xD800)) + QStringLiteral("x"), QString(QChar(0xD800))},
    };
    for (const row& r : rows)
        EXPECT_EQ(first_char_outside_cp1252(r.text), r.first) << r.text.toStdString();
}
