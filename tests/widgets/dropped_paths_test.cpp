/*
 * Tests ReadDroppedPaths, which turns dropped files and folders into a CRLF-joined list filtered
 * by wildcard patterns and asks once per drop what to do with folders. An observer records each
 * message box shown, and a queued answer is what that box returns.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "framework/base/platform_services.h"
#include "support/temp_dir.h"
#include "widgets/dropped_paths.h"

using testsupport::TempDir;

TEST(DroppedPaths, ReadDroppedPaths) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("top/a.txt", "1"));
    ASSERT_TRUE(dir.Write("top/b.log", "2"));
    ASSERT_TRUE(dir.Write("top/.hidden.txt", "3"));
    ASSERT_TRUE(dir.Write("top/sub/c.txt", "4"));
    ASSERT_TRUE(dir.Write("loose.txt", "5"));
    // A link back up the tree must not be walked (it would never end).
    ASSERT_TRUE(QFile::link(dir.File("top"), dir.File("top/sub/loop")));

    std::vector<ShownMessageBox> shown;
    SetMessageBoxObserver([&](const ShownMessageBox& box) { shown.push_back(box); });
    struct Case {
        int answer;
        int32_t modeAfter;
        const char16_t* expected;
    };
    // Yes sets mode 1 and reads only the folder's top level; No sets 2 and also walks sub, so c
    // appears; Cancel sets 3 and skips folders. Names come without extension, and the folder
    // dropped twice is read twice.
    const Case cases[] = {
        {mb::IdYes, 1, u"loose\r\na\r\na"},
        {mb::IdNo, 2, u"loose\r\na\r\nc\r\na\r\nc"},
        {mb::IdCancel, 3, u"loose"},
    };
    for (const Case& c : cases) {
        shown.clear();
        PushNextMessageBoxAnswer(c.answer);
        // mode starts at 0, the value at which the question is asked.
        int32_t mode = 0;
        QString collected;
        // Two folders in one drop: the question is asked once.
        ReadDroppedPaths(mode, {dir.File("loose.txt"), dir.File("top"), dir.File("top")}, collected,
                         QStringLiteral("*.txt"), nullptr, true);
        EXPECT_EQ(mode, c.modeAfter);
        EXPECT_EQ(collected, QString::fromUtf16(c.expected)) << c.answer;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, u"信息:");
        EXPECT_EQ(shown[0].type, mb::YesNoCancel | mb::IconQuestion);
        EXPECT_TRUE(shown[0].text.startsWith(u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】"));
    }
    SetMessageBoxObserver(nullptr);
    ClearNextMessageBoxAnswers();

    // Full paths without names-only; a known mode asks nothing.
    int32_t mode = 1;
    // Existing text is kept, and the new lines follow it after a CRLF.
    QString collected = "before";
    ReadDroppedPaths(mode, {dir.File("top")}, collected, QStringLiteral("*.txt|*.log"), nullptr,
                     false);
    EXPECT_TRUE(collected.startsWith(u"before\r\n"));
    EXPECT_TRUE(collected.contains(dir.File("top/a.txt")));
    EXPECT_TRUE(collected.contains(dir.File("top/b.log")));
    // .hidden.txt matches *.txt but is still skipped.
    EXPECT_FALSE(collected.contains(u"hidden"));
}
