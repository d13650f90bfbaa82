/*
 * Pins small byte helpers to exact results: a 64-bit hash, a backward search, packing two words
 * into one 32-bit value, and a bounded slice that is empty for a start out of range or a negative
 * length.
 */
#include <gtest/gtest.h>

#include "core/byte_blocks.h"

TEST(ByteBlocks, SmallBinaryHelpers) {
    EXPECT_EQ(HashBytes64(QByteArray()), 0);
    EXPECT_EQ(HashBytes64("ab"), 7039);
    EXPECT_EQ(HashBytes64("abcde"), 2457318002LL);
    QByteArray big;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b)
            big.append(char(b));
    EXPECT_EQ(HashBytes64(big), -1307550061509651456LL);

    EXPECT_EQ(FindLastBytes("abcabc", "bc", -1), -1);
    EXPECT_EQ(FindLastBytes("abcabc", "", 6), -1);
    EXPECT_EQ(FindLastBytes("abcabc", "bc", 100), 4);
    EXPECT_EQ(FindLastBytes("abcabc", "bc", 5), 1); // must lie wholly in the first 5 bytes
    EXPECT_EQ(FindLastBytes("abcabc", "x", 6), -1);

    // Only the low 16 bits of each argument count: 0x12345 gives the low word 0x2345, and 0x6789A
    // gives the high word 0x789A.
    EXPECT_EQ(MakeLongFromWords(0x12345, 0x6789A), int32_t(0x789A2345));
    EXPECT_EQ(MakeLongFromWords(-1, -1), -1);

    const QByteArray four("abcd");
    EXPECT_EQ(SubBytes(four, 3, 10), QByteArray("d"));
    EXPECT_EQ(SubBytes(four, 4, 1), QByteArray());
    EXPECT_EQ(SubBytes(four, -1, 2), QByteArray());
    EXPECT_EQ(SubBytes(four, 1, -1), QByteArray());
    EXPECT_EQ(SubBytes(four, 1, 2), QByteArray("bc"));
}
