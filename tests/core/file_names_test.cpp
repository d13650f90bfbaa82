#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/file_names.h"

namespace {

TEST(FileNames, FileNamesThatAreNotUtf8KeepTheirBytes) {
    const QByteArray names[] = {"x\xFF",
                                "\xC3",                  // cut short
                                "\xED\xA0\x80",          // a surrogate spelt in UTF-8
                                "\xC0\xAF",              // an overlong "/"
                                "\xF4\x90\x80\x80",      // past U+10FFFF
                                "a\xF0\x9F\x98\x80\xFF", // a pair, then a stray byte
                                "x\xEF\xBF\xBD",         // a real U+FFFD
                                "plain \xE4\xB8\xAD"};
    for (const QByteArray& name : names)
        EXPECT_EQ(EncodeFileName(DecodeFileName(name)), name) << name.toHex().toStdString();
    EXPECT_NE(DecodeFileName("x\xFF"), DecodeFileName("x\xEF\xBF\xBD"));
    EXPECT_EQ(DecodeFileName("plain \xE4\xB8\xAD"), QStringLiteral("plain 中"));
}

} // namespace
