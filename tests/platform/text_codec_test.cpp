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
