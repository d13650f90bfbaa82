/*
 * Tests how the main window answers its controls: pasting into the address list, the placeholder
 * buttons, choosing and right-click opening the save directory, the area radios, a close during a
 * run, and a click on a drawn button. Each test opens the window through the fixture's Open() and
 * drives handlers such as HandleButtonClick and OnSaveDirRightClick directly. The fixture's
 * Platform() sets the clipboard, and its recorder reports what was opened or copied. The folder
 * picker and the help box run waits of their own, so the tests answer them from zero-delay timers
 * that fire inside those waits.
 */
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app_fixture.h"
#include "framework/gui/gui_services.h"
#include "support/raw_names.h"
#include "trees/folder_picker.h"
#include "widgets/input_box.h"

using apptest::AppTest;

TEST_F(AppTest, PasteReplacesTheAddressListWithTheClipboard) {
    rg_ZhuChuangKouLei& w = Open();
    w.UrlListBox.SetText(QStringLiteral("old"));
    // The lines are joined by CRLF; the paste puts them in exactly as they are and drops "old"
    // rather than appending to it.
    Platform().SetClipboardText(QStringLiteral("https://weibo.com/1/A\r\nhttps://weibo.com/2/B"));
    w.HandleButtonClick(&w.PasteButton);
    EXPECT_EQ(w.UrlListBox.Text(),
              QStringLiteral("https://weibo.com/1/A\r\nhttps://weibo.com/2/B"));
    // An empty clipboard empties the list too; the old text is not kept.
    Platform().SetClipboardText(QString());
    w.HandleButtonClick(&w.PasteButton);
    EXPECT_EQ(w.UrlListBox.Text(), QString());
}

TEST_F(AppTest, PlaceholderButtonsInsertAtTheCaretReplacingTheSelection) {
    rg_ZhuChuangKouLei& w = Open();
    const std::pair<rg_VelmarAnNiu1*, QString> cases[] = {
        {&w.InsertNickButton, QStringLiteral("#昵称#")},
        {&w.InsertIdButton, QStringLiteral("#ID#")},
        {&w.InsertCommentButton, QStringLiteral("#评论#")},
        {&w.InsertDateButton, QStringLiteral("#日期#")},
        {&w.InsertTimeButton, QStringLiteral("#时间#")},
        {&w.InsertHomePageButton, QStringLiteral("#主页#")},
    };
    for (const auto& [button, placeholder] : cases) {
        w.TemplateEdit.SetText(QStringLiteral("abXYcd"));
        // The selection 2..4 covers "XY", so "abXYcd" must become "ab" + placeholder + "cd". Focus
        // is first moved to another control, and the edit still lacks it after the click.
        w.TemplateEdit.SetSelection(2, 4);
        w.UrlListBox.SetFocus();
        w.HandleButtonClick(button);
        EXPECT_EQ(w.TemplateEdit.Text(), QStringLiteral("ab") + placeholder + QStringLiteral("cd"));
        EXPECT_FALSE(w.TemplateEdit.HasFocus());
    }
    w.HandleButtonClick(&w.ClearTemplateButton);
    EXPECT_EQ(w.TemplateEdit.Text(), QString());
}

TEST_F(AppTest, ChooseDirectoryTakesThePickedFolderAndACancelChangesNothing) {
    rg_ZhuChuangKouLei& w = Open();
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("out"))));
    w.SaveDirEdit.SetText(dir.File(QStringLiteral("before-missing")));
    std::function<void(rg_VelmarLiuLanWenJianGaLei&)> answer;
    // The hook runs once the picker shows. The answer is posted through a zero timer so it runs
    // inside the picker's wait. Because answer is captured by reference, reassigning it between
    // clicks changes the reply.
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(
        [&](rg_VelmarLiuLanWenJianGaLei& p) { QTimer::singleShot(0, [&] { answer(p); }); });
    answer = [](rg_VelmarLiuLanWenJianGaLei& p) { p.OnButton(p.CancelButton); };
    // A cancel leaves the edit alone, even though its old path does not exist.
    w.HandleButtonClick(&w.SaveDirButton);
    EXPECT_EQ(w.SaveDirEdit.Text(), dir.File(QStringLiteral("before-missing")));
    answer = [&](rg_VelmarLiuLanWenJianGaLei& p) {
        p.PathEdit.SetText(dir.File(QStringLiteral("out")));
        p.OnButton(p.OkButton);
    };
    w.HandleButtonClick(&w.SaveDirButton);
    // Cleared before the checks so the hook cannot reach later tests.
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(nullptr);
    EXPECT_EQ(w.SaveDirEdit.Text(), dir.File(QStringLiteral("out")));
}

TEST_F(AppTest, RightClickOpensTheSaveDirectoryOnlyWhenItIsAnExistingFolder) {
    rg_ZhuChuangKouLei& w = Open();
    QStringList shown;
    SetMessageBoxObserver([&](const ShownMessageBox& box) { shown << box.text; });
    const auto failureText = [](const QString& target) {
        return QStringLiteral("打开失败：") + target +
               QStringLiteral("\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！");
    };
    // A file or a missing folder is never opened: the user is told, the path copied.
    ASSERT_TRUE(dir.Write(QStringLiteral("run.sh"), "#!/bin/sh\n"));
    for (const QString& name : {QStringLiteral("run.sh"), QStringLiteral("missing/")}) {
        shown.clear();
        // A queued answer for the failure box, so it returns without a user.
        PushNextMessageBoxAnswer(mb::IdOk);
        w.SaveDirEdit.SetText(dir.File(name));
        w.OnSaveDirRightClick(w.SaveDirButton);
        QString target = dir.File(name);
        // For "missing/" the trailing separator is dropped, so both the message and the clipboard
        // hold ".../missing".
        if (target.endsWith(QLatin1Char('/'))) target.chop(1);
        EXPECT_EQ(shown, QStringList{failureText(target)});
        EXPECT_EQ(recorder->ClipboardText(), target);
    }
    EXPECT_TRUE(recorder->opened.isEmpty());

    shown.clear();
    w.SaveDirEdit.SetText(dir.Path());    // ends with a separator
    // The handler acts only for the folder button; any other sender opens nothing.
    w.OnSaveDirRightClick(w.PasteButton); // another button: nothing
    EXPECT_TRUE(recorder->opened.isEmpty());
    w.OnSaveDirRightClick(w.SaveDirButton);
    ASSERT_EQ(recorder->opened.size(), 1);
    QString expected = dir.Path();
    // dir.Path() ends with '/', and the opened path comes without it.
    expected.chop(1);
    EXPECT_EQ(recorder->opened[0], expected);

    // An empty save directory: the files go to the program's folder, so that opens.
    w.SaveDirEdit.SetText(QStringLiteral("  "));
    ASSERT_TRUE(dir.Write(QStringLiteral("prog/x"), "x"));
    SetProgramFolderForTesting(dir.File(QStringLiteral("prog/")));
    w.OnSaveDirRightClick(w.SaveDirButton);
    ASSERT_EQ(recorder->opened.size(), 2);
    EXPECT_EQ(recorder->opened[1], dir.File(QStringLiteral("prog")));
    // The root keeps its only separator.
    w.SaveDirEdit.SetText(QStringLiteral("/"));
    w.OnSaveDirRightClick(w.SaveDirButton);
    ASSERT_EQ(recorder->opened.size(), 3);
    EXPECT_EQ(recorder->opened[2], QStringLiteral("/"));
    EXPECT_TRUE(shown.isEmpty());
    SetMessageBoxObserver(nullptr);
}

// A save directory named in bytes that are not UTF-8 opens as itself, by its file address,
// whether or not a look-alike folder (U+FFFD for the byte) stands beside it.
TEST_F(AppTest, RightClickOpensASaveDirectoryNamedInBytesThatAreNotUtf8AsItself) {
    rg_ZhuChuangKouLei& w = Open();
    QStringList shown;
    SetMessageBoxObserver([&](const ShownMessageBox& box) { shown << box.text; });
    testsupport::RawTempDir raw;
    ASSERT_TRUE(raw.MakeFolder("o\xFF"));
    w.SaveDirEdit.SetText(raw.Named("o\xFF/"));
    for (const bool lookAlike : {false, true}) {
        if (lookAlike) {
            ASSERT_TRUE(raw.MakeFolder("o\xEF\xBF\xBD"));
        }
        recorder->opened.clear();
        w.OnSaveDirRightClick(w.SaveDirButton);
        ASSERT_EQ(recorder->opened.size(), 1) << lookAlike;
        const QString opened = recorder->opened[0];
        // The folder is opened by its file address rather than its decoded name.
        ASSERT_TRUE(opened.startsWith(QStringLiteral("file:///"))) << opened.toStdString();
        EXPECT_EQ(QByteArray::fromPercentEncoding(opened.mid(7).toLatin1()), raw.Raw("o\xFF/"));
    }
    EXPECT_TRUE(shown.isEmpty());
    SetMessageBoxObserver(nullptr);
}

TEST_F(AppTest, AreaRadiosSelectOneAreaAndTheLikeAreaDisablesTheLengthEdits) {
    rg_ZhuChuangKouLei& w = Open();
    auto click = [&](rg_radio_box& r) {
        // A real mouse click, so the radio's own click handling runs rather than a setter.
        QTest::mouseClick(static_cast<QAbstractButton*>(r.Widget()), Qt::LeftButton);
    };
    click(w.LikeAreaRadio);
    EXPECT_TRUE(w.LikeAreaRadio.IsChecked());
    EXPECT_FALSE(w.CommentAreaRadio.IsChecked());
    EXPECT_FALSE(w.MinLengthEdit.IsEnabled());
    EXPECT_FALSE(w.MaxLengthEdit.IsEnabled());
    click(w.RepostAreaRadio);
    EXPECT_TRUE(w.RepostAreaRadio.IsChecked());
    EXPECT_FALSE(w.LikeAreaRadio.IsChecked());
    EXPECT_TRUE(w.MinLengthEdit.IsEnabled());
    EXPECT_TRUE(w.MaxLengthEdit.IsEnabled());
}

TEST_F(AppTest, ACloseDuringARunStopsItAndClosesOnceItHasUnwound) {
    rg_ZhuChuangKouLei& w = Open();
    w.TemplateEdit.SetText(QStringLiteral("kept #ID#"));
    {
        // While run lives the window counts as busy. Close refuses, sets StopFlag and marks the
        // close as pending, and processing events must not carry it out yet.
        rg_ZhuChuangKouLei::BusyScope run(w);
        EXPECT_FALSE(w.Close());
        EXPECT_TRUE(w.HasWindow());
        EXPECT_TRUE(w.StopFlag);
        EXPECT_TRUE(w.ClosePending());
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.HasWindow()); // never under the running run
    }
    // Once the scope ends, the pending close goes ahead on its own.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w.HasWindow(); }));
    // The close that finally went ahead saved the settings.
    LoadConfig();
    GlobalConfig.CurrentSection = QStringLiteral("主界面.保存设置");
    EXPECT_EQ(GlobalConfig.GetText(QStringLiteral("编辑框保存模板"), QString()),
              QStringLiteral("kept #ID#"));
}

// The usage notes wait inside a loop of their own above the run: a close must take the box
// away, or the run below it can never end and the close never happens.
TEST_F(AppTest, ACloseDuringARunTakesTheOpenHelpBoxAwaySoTheRunCanEnd) {
    rg_ZhuChuangKouLei& w = Open();
    ProgramHelpText = QStringLiteral("help");
    bool boxGone = false;
    {
        rg_ZhuChuangKouLei::BusyScope run(w);
        // The timer fires inside the help box's loop, which the link press starts. The close must
        // take the box away from there.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(testsupport::WaitUntil([] { return SharedInputBox.HasWindow(); }));
            EXPECT_FALSE(w.Close());
            boxGone = !SharedInputBox.HasWindow();
            // Without this the press below would never return if the close failed.
            if (!boxGone) SharedInputBox.Close(); // let the test go on
        });
        QWidget* link = w.Banner.HelpLink.Widget();
        QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // This holds only because the timer ran while the press was still inside the help box's
        // loop.
        EXPECT_TRUE(boxGone);
        EXPECT_TRUE(w.StopFlag);
        EXPECT_TRUE(w.HasWindow()); // never under the running run
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !w.HasWindow(); }));
}

TEST_F(AppTest, AClickOnTheDrawnButtonReachesTheDispatcher) {
    rg_ZhuChuangKouLei& w = Open();
    w.TemplateEdit.SetText(QStringLiteral("x"));
    // The button paints on its own canvas widget; a press at (10,10) on it must reach the
    // dispatcher, which here empties the template.
    QWidget* canvas = w.ClearTemplateButton.ViewCanvas.Widget();
    ASSERT_NE(canvas, nullptr);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(w.TemplateEdit.Text(), QString());
}
