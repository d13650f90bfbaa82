/*
 * Checks the path helpers on fixed strings: splitting a path into folder, file name and stem, and
 * adding or removing one trailing separator, with the program's folder held to that same separator
 * rule.
 */
#include <gtest/gtest.h>

#include <QString>

#include "framework/base/paths.h"
#include "framework/base/program_folder.h"

namespace {

TEST(Paths, PathPieces) {
    const QString p = QStringLiteral("/a/b.txt");
    EXPECT_EQ(PathFolder(p), QStringLiteral("/a"));
    EXPECT_EQ(PathFileName(p), QStringLiteral("b.txt"));
    EXPECT_EQ(PathFileStem(p), QStringLiteral("b"));
    EXPECT_EQ(PathFileStem(QStringLiteral("/a/b")), QStringLiteral("b"));
    // Only the last extension goes: b.tar.gz keeps b.tar.
    EXPECT_EQ(PathFileStem(QStringLiteral("/a/b.tar.gz")), QStringLiteral("b.tar"));
    // A name with no separator has no folder part and is all file name.
    EXPECT_EQ(PathFolder(QStringLiteral("name")), QString());
    EXPECT_EQ(PathFileName(QStringLiteral("name")), QStringLiteral("name"));
    EXPECT_EQ(PathFolder(QStringLiteral("https://h/x/y"), 1), QStringLiteral("https://h/x"));
}

// The one trailing-separator rule that paths, addresses and the program's folder share.
TEST(Paths, TrailingSeparator) {
    struct Case {
        const char16_t* path;
        const char16_t* ensured; // EnsureTrailingBackslash and EnsureTrailingSlash
        const char16_t* removed; // RemoveTrailingBackslash
    };
    // Edge rows: an empty path gains a lone slash, a lone slash is removed to empty, and of a
    // double slash only one slash goes.
    const Case cases[] = {
        {u"", u"/", u""},
        {u"/", u"/", u""},
        {u"//", u"//", u"/"},
        {u"/a", u"/a/", u"/a"},
        {u"/a/", u"/a/", u"/a"},
        {u"a", u"a/", u"a"},
        {u"/a b/中文", u"/a b/中文/", u"/a b/中文"},
        {u"https://h", u"https://h/", u"https://h"},
        {u"https://h/", u"https://h/", u"https://h"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        SCOPED_TRACE(path.toStdString());
        // Both ensure functions share the one expected column.
        EXPECT_EQ(EnsureTrailingBackslash(path), QString::fromUtf16(c.ensured));
        EXPECT_EQ(EnsureTrailingSlash(path), QString::fromUtf16(c.ensured));
        EXPECT_EQ(RemoveTrailingBackslash(path), QString::fromUtf16(c.removed));
    }
    // The program's folder takes the same rule.
    SetProgramFolderForTesting(QStringLiteral("/x/y"));
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/x/y/"));
    SetProgramFolderForTesting(QStringLiteral("/x/y/"));
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/x/y/"));
    // Cleared so that later tests see no forced program folder.
    SetProgramFolderForTesting(QString());
}

} // namespace
