// Browser box helpers against a page served on loopback. The engine runs under
// QT_QPA_PLATFORM=offscreen with QTWEBENGINE_DISABLE_SANDBOX=1 (CTest sets both).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/browser_helpers.h"
#include "framework/base/program_folder.h"
#include "framework/gui/form.h"
#include "framework/web/browser_box.h"
#include "support/fake_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using testsupport::FakeReply;
using testsupport::WaitUntil;

namespace {
// The timeout for every wait on the engine: the page load, the readiness of a recreated box and
// its change of address.
constexpr int kLimitMs = 60000; // generous: the engine starts slowly on two cores

// A form holding a single browser box at (10, 20), 300 by 200, with id 107; the recreation test
// later checks that this place is kept.
class BoxForm : public CFormWindow {
public:
    rg_EdgeLiuLanKuang box;

protected:
    void CreateChildren() override { box.CreateInContainer(*this, 10, 20, 300, 200, 107); }
};

class BrowserHelpersTest : public ::testing::Test {
protected:
    // Points the program folder at the test's temporary directory and clears BrowserBusy so
    // scripts may run. The served paragraph holds double quotes, which the script results must
    // return unescaped.
    void SetUp() override {
        SetProgramFolderForTesting(dir_.Path());
        BrowserBusy = 0;
        service_.Reply("/page",
                       FakeReply::Html("<html><head><title>p</title></head>"
                                       "<body><p id=\"x\">Hello \"there\"</p></body></html>"));
        ASSERT_TRUE(form_.Create());
        form_.ShowForm();
    }
    // Restores both globals so later tests start with a non-busy engine and the default program
    // folder.
    void TearDown() override {
        BrowserBusy = 0;
        SetProgramFolderForTesting(QString());
    }
    // LoadFinished is bound before Navigate, so a fast load is not missed. It is unbound before
    // returning because the handler captures the local loaded. The result is false when the load
    // reports failure or does not finish within kLimitMs.
    bool LoadPage() {
        bool loaded = false;
        form_.box.LoadFinished.Bind([&](CWinControl*, bool ok) { return loaded = ok, 0; });
        form_.box.Navigate(service_.UrlFor(QStringLiteral("/page")));
        const bool ok = WaitUntil([&] { return loaded; }, kLimitMs);
        form_.box.LoadFinished.Unbind();
        return ok;
    }

    testsupport::TempDir dir_;
    testsupport::FakeService service_;
    BoxForm form_;
};
} // namespace

TEST_F(BrowserHelpersTest, ScriptResultsComeBackAsPlainText) {
    ASSERT_TRUE(LoadPage());
    struct Case {
        const char* script;
        QString expected;
    } cases[] = {
        {"'abc';", QStringLiteral("abc")},
        // Not a string: the two ends go all the same; a single character stays whole.
        {"123;", QStringLiteral("2")},
        {"7;", QStringLiteral("7")},
        {"null;", QString()},
        {"'a\"b\\nc\\u00e9';", QStringLiteral("a\"b\r\nc\u00e9")},
        {"document.getElementById('x').textContent;", QStringLiteral("Hello \"there\"")},
        {"throw new Error('no');", QString()},
    };
    // Both null and a thrown error come back as an empty QString, and a "\n" inside a string comes
    // back as "\r\n".
    for (const Case& c : cases)
        EXPECT_EQ(RunBrowserScriptText(form_.box, QString::fromUtf8(c.script)), c.expected)
            << c.script;

    // The whole document comes back as one string, from "<html>" to "</html>", with the
    // paragraph's quotes unescaped.
    const QString html =
        RunBrowserScriptText(form_.box, QStringLiteral("document.documentElement.outerHTML;"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<p id=\"x\">Hello \"there\"</p>")))
        << html.toStdString();
    EXPECT_TRUE(html.endsWith(QStringLiteral("</html>")));
}

// A nonzero BrowserBusy makes the helper return an empty string without running the script.
// Clearing it again proves the box still works, so the later empty result comes from the destroyed
// window alone.
TEST_F(BrowserHelpersTest, ScriptsDoNotRunWhileBusyOrWithoutAWindow) {
    ASSERT_TRUE(LoadPage());
    BrowserBusy = 1;
    EXPECT_EQ(RunBrowserScriptText(form_.box, QStringLiteral("'abc';")), QString());
    BrowserBusy = 0;
    EXPECT_EQ(RunBrowserScriptText(form_.box, QStringLiteral("'abc';")), QStringLiteral("abc"));
    form_.box.DestroyWindow();
    EXPECT_EQ(RunBrowserScriptText(form_.box, QStringLiteral("'abc';")), QString());
}

TEST_F(BrowserHelpersTest, RecreatedBoxKeepsItsPlaceAndTakesTheNewSettings) {
    ASSERT_TRUE(LoadPage());
    const QRect before = form_.box.WindowRect();
    const QString folder = dir_.File(QStringLiteral("profiles/second"));

    // Keep 1 carries the loaded page over as the start address. The box takes id 65535 and keeps
    // its rectangle, and the profile folder is created.
    RecreateBrowserBox(form_, form_.box, QStringLiteral("TestAgent/1.0"), QString(), folder, 1);
    EXPECT_EQ(form_.box.Id(), 65535);
    EXPECT_EQ(form_.ChildById(65535), &form_.box);
    EXPECT_EQ(form_.box.WindowRect(), before);
    EXPECT_TRUE(form_.box.Widget()->isVisible());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(form_.box.UserDataFolder()).absolutePath(), QDir(folder).absolutePath());
    EXPECT_EQ(form_.box.StartAddress(), service_.UrlFor(QStringLiteral("/page")));
    // UserAgent is read only after IsReady, once the new engine has taken the agent passed in.
    ASSERT_TRUE(WaitUntil([&] { return form_.box.IsReady(); }, kLimitMs));
    EXPECT_EQ(form_.box.UserAgent(), QStringLiteral("TestAgent/1.0"));
    // The kept start address opens in the new browser.
    ASSERT_TRUE(WaitUntil([&] { return form_.box.CurrentUrl().endsWith(QLatin1String("/page")); },
                          kLimitMs));

    // A folder that cannot be made (a file stands in its way) keeps the old one; keep 0
    // clears the start address; an empty agent keeps the set one.
    ASSERT_TRUE(dir_.Write(QStringLiteral("blocker"), "x"));
    RecreateBrowserBox(form_, form_.box, QString(), QString(),
                       dir_.File(QStringLiteral("blocker/sub")), 0);
    // The folder from the previous recreation is still in use, because "blocker" is a file.
    EXPECT_EQ(QDir(form_.box.UserDataFolder()).absolutePath(), QDir(folder).absolutePath());
    EXPECT_EQ(form_.box.StartAddress(), QString());
    EXPECT_EQ(form_.box.WindowRect(), before);
    ASSERT_TRUE(WaitUntil([&] { return form_.box.IsReady(); }, kLimitMs));
    EXPECT_EQ(form_.box.UserAgent(), QStringLiteral("TestAgent/1.0"));
}

// A form that was created but never shown stays hidden after the call.
TEST(BringWindowToFront, LeavesHiddenFormsAloneAndRestoresMinimisedOnes) {
    CFormWindow hidden;
    ASSERT_TRUE(hidden.Create());
    BringWindowToFront(hidden);
    EXPECT_FALSE(hidden.IsVisible());

    CFormWindow noWindow; // not created: its kept visibility says shown, still no window
    noWindow.SetVisible(false);
    BringWindowToFront(noWindow);
    EXPECT_FALSE(noWindow.HasWindow());

    // For both on-top settings, a minimised form comes back shown and not minimised, and its
    // stays-on-top state, both kept and as the widget flag, is left as it was set.
    for (bool onTop : {false, true}) {
        CFormWindow form;
        form.SetAlwaysOnTop(onTop);
        ASSERT_TRUE(form.Create());
        form.ShowForm();
        form.Widget()->showMinimized();
        ASSERT_TRUE(WaitUntil([&] { return form.IsMinimized(); }));
        BringWindowToFront(form);
        EXPECT_FALSE(form.IsMinimized()) << onTop;
        EXPECT_TRUE(form.IsVisible()) << onTop;
        EXPECT_EQ(form.IsAlwaysOnTop(), onTop);
        EXPECT_EQ(form.Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    }
}
