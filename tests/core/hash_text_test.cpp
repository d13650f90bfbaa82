/*
 * Checks the hex text of CRC-32, SHA-1 and other digests against known vectors. Crc32Hex writes
 * uppercase hex without leading zeros and gives empty text for empty input. Sha1Hex writes
 * lowercase hex. DigestHex writes uppercase hex sized by the result length the caller gives. The
 * digests come from a crypto library that SetDigestLibraryForTesting can swap out.
 */
#include <gtest/gtest.h>

#include "core/charset.h"
#include "core/hash_text.h"

TEST(HashText, Crc32Vectors) {
    struct Case {
        QByteArray bytes;
        const char* expected;
    };
    const Case cases[] = {
        {QByteArray("abc"), "352441C2"},
        {TextToUtf16Bytes(QStringLiteral("abc")), "AD957AB0"},
        {QByteArray("c"), "6B9DF6F"}, // no leading zero
        {QByteArray("123456789"), "CBF43926"},
        {QByteArray(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc32Hex(c.bytes), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(HashText, Sha1AndDigestVectors) {
    EXPECT_EQ(Sha1Hex("abc"), u"a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex(QByteArray()), u"da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(DigestHex("abc", kCalgSha1, 20), u"A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(DigestHex("abc", kCalgMd5, 16), u"900150983CD24FB0D6963F7D28E17F72");
    // A larger result buffer keeps its zero fill; a smaller one cannot take the digest.
    EXPECT_EQ(DigestHex("abc", kCalgSha1, 22), u"A9993E364706816ABA3E25717850C26C9CD0D89D0000");
    EXPECT_EQ(DigestHex("abc", kCalgSha1, 19), u"");
    // An algorithm id that is not known gives empty text.
    EXPECT_EQ(DigestHex("abc", 0x1234, 20), u"");
}

TEST(HashText, MissingCryptoLibraryGivesEmptyText) {
    // Naming a library that does not exist makes both helpers return empty text. An empty name
    // puts back the default library, as the final check shows.
    SetDigestLibraryForTesting(QStringLiteral("libtarnwick-no-such-crypto.so"));
    EXPECT_EQ(Sha1Hex("abc"), u"");
    EXPECT_EQ(DigestHex("abc", kCalgSha1, 20), u"");
    SetDigestLibraryForTesting(QString());
    EXPECT_EQ(Sha1Hex("abc"), u"a9993e364706816aba3e25717850c26c9cd0d89d");
}
