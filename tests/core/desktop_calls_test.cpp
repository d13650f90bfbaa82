#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/desktop_calls.h"
#include "framework/base/paths.h"
#include "framework/base/platform_services.h"
#include "support/temp_dir.h"

namespace {

// Records what the helpers ask of the desktop.
class FakeDesktop : public PlatformServices {
public:
    // Each target is recorded in call order, and openSucceeds lets a test make the open fail.
    bool ShellOpen(const QString& target) override {
        opened << target;
        return openSucceeds;
    }
    QString WindowTitle(void*) override { return title; }
    void SetWindowTitle(void*, const QString& t) override { title = t; }
    QStringList opened;
    bool openSucceeds = true;
    QString title;
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeDesktop>();
        desk = fake.get();
        // SetPlatformServices hands back the services it replaced; keeping them lets TearDown put
        // them back. desk stays valid only while the fake remains installed.
        previous = SetPlatformServices(std::move(fake));
        SetMessageBoxObserver([this](const ShownMessageBox& b) { boxes.push_back(b); });
    }
    void TearDown() override {
        SetMessageBoxObserver(nullptr);
        SetPlatformServices(std::move(previous));
        // TitleHintWindow and SavedMainTitle are globals that the title helpers read and write.
        // Resetting them keeps the next test starting without a hint window.
        TitleHintWindow = nullptr;
        SavedMainTitle.clear();
    }
    FakeDesktop* desk = nullptr;
    std::unique_ptr<PlatformServices> previous;
    std::vector<ShownMessageBox> boxes;
};

TEST_F(DesktopTest, OpenUrlOpensAndShortensTheSearchSite) {
    EXPECT_EQ(OpenUrl(QStringLiteral("https://weibo.com/u/1")), 1);
    EXPECT_EQ(OpenUrl(QStringLiteral("https://www.baidu.com/s?wd=x")), 1);
    EXPECT_EQ(desk->opened, (QStringList{QStringLiteral("https://weibo.com/u/1"),
                                         QStringLiteral("https://baidu.com/s?wd=x")}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DesktopTest, OpenUrlFailureCopiesAndTells) {
    desk->openSucceeds = false;
    // A failed open returns 0, copies the address to the clipboard and shows one box whose text
    // starts with that address.
    EXPECT_EQ(OpenUrl(QStringLiteral("https://weibo.com/x")), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("信息:"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("打开失败：https://weibo.com/x\r\n\r\n已将该地址复制，请手动到"
                             "浏览器粘贴打开！"));
    EXPECT_EQ(desk->ClipboardText(), QStringLiteral("https://weibo.com/x"));

    // A local path that fails gets a box too, but its last sentence differs from the one used for
    // a web address.
    EXPECT_EQ(OpenUrl(QStringLiteral("/no/such/file")), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.endsWith(QStringLiteral("我的电脑粘贴打开！")));
}

TEST_F(DesktopTest, OpenUrlBrowseOpensTheFolder) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write(QStringLiteral("f.txt"), "1"));
    EXPECT_EQ(OpenUrl(QStringLiteral("browse://") + dir.File(QStringLiteral("f.txt"))), 1);
    ASSERT_EQ(desk->opened.size(), 1);
    EXPECT_EQ(EnsureTrailingBackslash(desk->opened[0]), dir.Path());
}

TEST_F(DesktopTest, TitleHelpers) {
    int window = 0;
    desk->title = QStringLiteral("采集 [版本名称] / [版本名称]");
    // Both placeholders in the title are replaced with the version text, and GetWindowTextAll
    // reads the updated title back.
    SetTitleVersion(&window);
    EXPECT_EQ(desk->title, QStringLiteral("采集 2.11.0.0 / 2.11.0.0"));
    EXPECT_EQ(GetWindowTextAll(&window), desk->title);

    // With no hint window set, the helper shows a box instead of touching any title.
    ShowCountdownTitle(QStringLiteral("hint"), QStringLiteral("3"));
    ASSERT_EQ(boxes.size(), 1u); // no hint window yet
    EXPECT_EQ(boxes[0].text, QStringLiteral("还没有设置主窗口指针，无法设置标题提示"));

    TitleHintWindow = &window;
    desk->title = QStringLiteral("Main");
    // The hint is added after " - ". A count other than "0" puts the wait text before it, "0"
    // leaves only the hint, and an empty hint restores the bare main title.
    ShowCountdownTitle(QStringLiteral("读取中"), QStringLiteral("3"));
    EXPECT_EQ(desk->title, QStringLiteral("Main - 等待 3 秒后，读取中"));
    ShowCountdownTitle(QStringLiteral("读取中"), QStringLiteral("0"));
    EXPECT_EQ(desk->title, QStringLiteral("Main - 读取中"));
    ShowCountdownTitle(QString(), QString());
    EXPECT_EQ(desk->title, QStringLiteral("Main"));
}

} // namespace
