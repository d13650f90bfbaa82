/*
 * Tests EnsureWebView2Runtime through a fixture. The fixture installs FakeServices, points the
 * download page at a test address, answers message boxes from a queue and records each box shown.
 * A usable component returns 1 and settles the check without a box. A missing component shows one
 * question and copies the page address to the clipboard: OK opens the page and returns 0, while
 * Cancel settles and returns 1. SetUp and TearDown both reset RuntimeOfferSettled, so no test sees
 * another test's state.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "framework/base/platform_services.h"
#include "net/runtime_check.h"

namespace {
// Answers whether the browser component is usable and records what was opened.
class FakeServices : public PlatformServices {
public:
    // usable is what the component check reports, and usableAsked counts how often it was asked.
    // opened lists every target passed to ShellOpen, whose result comes from openSucceeds.
    bool usable = false;
    bool openSucceeds = true;
    int usableAsked = 0;
    QStringList opened;
    bool IsBrowserComponentUsable() override {
        ++usableAsked;
        return usable;
    }
    bool ShellOpen(const QString& target) override {
        opened << target;
        return openSucceeds;
    }
};

class RuntimeCheck : public ::testing::Test {
protected:
    // The previous services are kept so TearDown can put them back. fake is a non-owning pointer
    // that stays valid while the fake is installed.
    void SetUp() override {
        auto owned = std::make_unique<FakeServices>();
        fake = owned.get();
        previous = SetPlatformServices(std::move(owned));
        RuntimeOfferSettled = 0;
        SetBrowserComponentPage("https://maker.test/go.html?Edge");
        ClearNextMessageBoxAnswers();
        // The observer captures this, so TearDown removes it before the fixture goes away.
        SetMessageBoxObserver([this](const ShownMessageBox& box) { shown.push_back(box); });
    }
    void TearDown() override {
        SetMessageBoxObserver(nullptr);
        ClearNextMessageBoxAnswers();
        SetBrowserComponentPage(QString());
        RuntimeOfferSettled = 0;
        SetPlatformServices(std::move(previous));
    }
    FakeServices* fake = nullptr;
    std::unique_ptr<PlatformServices> previous;
    std::vector<ShownMessageBox> shown;
};

const QString kQuestion = QStringLiteral(
    "本机缺少Edge运行时组件，是否弹出下载，再手动安装？\r\n安装后才能使用软件的浏览器功能！");
} // namespace

TEST_F(RuntimeCheck, ComponentPresentSettlesWithoutAsking) {
    fake->usable = true;
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_EQ(RuntimeOfferSettled, 1);
    // Once settled, the result is cached: it stays 1 although the fake now reports false, and
    // usableAsked stays at 1.
    fake->usable = false; // later calls answer at once without asking again
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_EQ(fake->usableAsked, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(fake->ClipboardText().isEmpty());
}

TEST_F(RuntimeCheck, MissingComponentAcceptedOpensThePageAndReturnsZero) {
    // The queued answer is consumed by the next box, so no real dialog waits for input.
    PushNextMessageBoxAnswer(mb::IdOk);
    EXPECT_EQ(EnsureWebView2Runtime(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("下载地址已复制"));
    EXPECT_EQ(shown[0].text, kQuestion);
    EXPECT_EQ(shown[0].type, mb::OkCancel | mb::IconQuestion);
    EXPECT_EQ(fake->ClipboardText(), "https://maker.test/go.html?Edge");
    EXPECT_EQ(fake->opened, QStringList{"https://maker.test/go.html?Edge"});
    EXPECT_EQ(RuntimeOfferSettled, 0); // accepted is not settled: the window closes
}

TEST_F(RuntimeCheck, MissingComponentDeclinedSettlesAndReturnsOne) {
    PushNextMessageBoxAnswer(mb::IdCancel);
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_TRUE(fake->opened.isEmpty());
    EXPECT_EQ(fake->ClipboardText(), "https://maker.test/go.html?Edge");
    EXPECT_EQ(RuntimeOfferSettled, 1);
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(RuntimeCheck, PageFollowsTheMakerOrigin) {
    SetBrowserComponentPage(QString());
    qputenv("TARNWICK_MAKER_ORIGIN", "http://127.0.0.1:8080/");
    EXPECT_EQ(BrowserComponentPage(), "http://127.0.0.1:8080/go.html?Edge");
    qunsetenv("TARNWICK_MAKER_ORIGIN");
    EXPECT_TRUE(BrowserComponentPage().startsWith("https://"));
    EXPECT_TRUE(BrowserComponentPage().endsWith("/go.html?Edge"));
}
