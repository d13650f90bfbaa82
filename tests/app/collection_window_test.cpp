// End to end: the real main window, offscreen, collecting from the fake service. The start
// button is pressed with the mouse, as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/main_window.h"
#include "framework/base/program_folder.h"
#include "framework/base/pump.h"
#include "framework/gui/gui_services.h"
#include "net/runtime_check.h"
#include "support/fake_weibo.h"
#include "support/gui_xdotool.h"
#include "support/output_files.h"
#include "support/raw_names.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "trees/folder_picker.h"
#include "widgets/control_binding.h"

namespace {

using testsupport::FakeWeibo;
using testsupport::FakeWeiboPost;

// The comment path the tests filter recorded queries by.
const QString kComments = QStringLiteral("/ajax/statuses/buildComments");

class CollectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own pump interval: a run pumps at most once a frame.
        SetPumpInterval(kDefaultPumpInterval);
        // The program folder and its configuration file live in a temporary folder for each test.
        SetProgramFolderForTesting(programDir.Path());
        GlobalConfig.LoadFile(programDir.File(QStringLiteral("软件配置.ini")), 2);
        // Points the window at the fake's origin; TearDown unsets it.
        qputenv("TARNWICK_SERVICE_ORIGIN", fake.Origin().toUtf8());
        RuntimeOfferSettled = 1;
        // The window is built only after the pump interval, folder, configuration and origin are
        // set.
        w = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(w->CreateAndShow());
        // Cookie, save folder and template are set directly, so expected lines follow
        // FakeWeibo::PageLines.
        w->CookieText = QStringLiteral("SUB=abc");
        w->SaveDirEdit.SetText(saveDir.Path());
        w->TemplateEdit.SetText(QStringLiteral("#昵称#,#ID#"));
    }
    void TearDown() override {
        // Undoes SetUp: pump interval off and window destroyed before the variable and program
        // folder are restored.
        SetPumpInterval(std::chrono::microseconds(0));
        w.reset();
        qunsetenv("TARNWICK_SERVICE_ORIGIN");
        SetProgramFolderForTesting(QString());
    }

    QString Address(const QString& code) { return fake.Origin() + "/1644114654/" + code; }
    // Checks exactly the given radio and unchecks the other two.
    void SelectArea(rg_radio_box& radio) {
        for (rg_radio_box* r : {&w->CommentAreaRadio, &w->RepostAreaRadio, &w->LikeAreaRadio})
            r->SetChecked(r == &radio);
    }
    // A left click in the middle of the start button; returns when the run it starts ends.
    void ClickStart() { ClickButton(129); }
    void ClickButton(int id) {
        QWidget* button = w->ControlWidget(id);
        ASSERT_NE(button, nullptr);
        const QPoint centre = button->rect().center();
        // Clicks the child under the centre if there is one, since that child, not the button,
        // receives the mouse.
        QWidget* target = button->childAt(centre) ? button->childAt(centre) : button;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(button, centre));
    }
    // The log pane's text split on CR LF, so lines compare with those of the run.
    QStringList LogLines() { return w->LogBox.Text().split(QStringLiteral("\r\n")); }
    static QStringList PageLines(int page, int count, qint64 base = 7000000000) {
        return FakeWeibo::PageLines(page, count, base);
    }
    static QByteArray FileBytes(const QStringList& lines) {
        return testsupport::OutputFileBytes(lines);
    }

    // The save folder is kept apart from the program folder, so run files never mix with the
    // configuration.
    testsupport::TempDir programDir, saveDir;
    FakeWeibo fake;
    std::unique_ptr<rg_ZhuChuangKouLei> w;
};

TEST_F(CollectionWindowTest, CommentAreaOverThreePagesByCursor) {
    fake.AddPost({.postCode = "OiZre8dir", .pages = 3, .entriesPerPage = 2, .totalNumber = "41"});
    // A trailing query and CR LF are trimmed: the show query has only the code, and the referer is
    // the bare address.
    w->UrlListBox.SetText(Address("OiZre8dir") + QStringLiteral("?type=comment\r\n"));
    SelectArea(w->CommentAreaRadio);
    ClickStart();

    const QString head = "is_asc=0&is_reload=1&id=5045260761957739&is_show_bulletin=0&is_mix=0";
    EXPECT_EQ(fake.QueriesTo("/ajax/statuses/show"), QStringList{"id=OiZre8dir"});
    EXPECT_EQ(
        fake.QueriesTo(kComments),
        (QStringList{head + "&count=20&uid=1644114654",
                     head + "&max_id=" + FakeWeibo::CursorOfPage(1) + "&count=20&uid=1644114654",
                     head + "&max_id=" + FakeWeibo::CursorOfPage(2) + "&count=20&uid=1644114654"}));
    for (const auto& r : fake.Requests()) {
        EXPECT_EQ(QString::fromUtf8(r.referer), Address("OiZre8dir"));
        EXPECT_EQ(r.cookie, "SUB=abc");
    }
    EXPECT_EQ(saveDir.Read("评论区-1644114654-OiZre8dir.txt"),
              FileBytes(PageLines(1, 2) + PageLines(2, 2) + PageLines(3, 2)));
    const QStringList log = LogLines();
    EXPECT_EQ(log.first(), " (1/1)" + Address("OiZre8dir"));
    EXPECT_TRUE(log.contains("41 条 3 页"));
    EXPECT_TRUE(log.contains(" 微博(1/1) 页号(3/3)"));
    // 6 = 3 pages × 2 entries.
    EXPECT_EQ(w->LogLabel.Text(), QStringLiteral("采集日志：已采集 6 条"));
    EXPECT_EQ(w->StartButton.GetText(), QStringLiteral("开始采集"));
}

TEST_F(CollectionWindowTest, RepostAndLikeAreasByPageNumber) {
    // total_number 41 gives 3 pages of 20, matching the 3 pages the fake serves.
    fake.AddPost({.postCode = "R", .pages = 3, .entriesPerPage = 1, .totalNumber = "41"});
    w->UrlListBox.SetText(Address("R"));
    const struct {
        rg_radio_box* radio;
        QString path, lastQuery, file;
    } cases[] = {
        {&w->RepostAreaRadio, "/ajax/statuses/repostTimeline",
         "id=5045260761957739&page=3&moduleID=feed", "转发区-1644114654-R.txt"},
        {&w->LikeAreaRadio, "/ajax/statuses/likeShow",
         "id=5045260761957739&attitude_type=0&attitude_enable=1&page=3&count=20",
         "点赞区-1644114654-R.txt"},
    };
    // Both areas run in the same window. Their paths differ, so three queries per path is the
    // count for that area alone.
    for (const auto& c : cases) {
        SelectArea(*c.radio);
        ClickStart();
        const QStringList queries = fake.QueriesTo(c.path);
        ASSERT_EQ(queries.size(), 3) << c.path.toStdString();
        EXPECT_EQ(queries.last(), c.lastQuery);
        EXPECT_EQ(saveDir.Read(c.file),
                  FileBytes(PageLines(1, 1) + PageLines(2, 1) + PageLines(3, 1)));
    }
}

TEST_F(CollectionWindowTest, EarlyEndsAndBadAddressesGoOnWithTheNextPost) {
    fake.AddPost({.postCode = "Empty",
                  .postId = "1",
                  .pages = 9,
                  .entriesPerPage = 1,
                  .emptyPages = {2, 3, 4, 5, 6}});
    fake.AddPost({.postCode = "Zero",
                  .postId = "2",
                  .pages = 5,
                  .entriesPerPage = 1,
                  .zeroMaxIdFromPage = 1});
    fake.AddPost({.postCode = "NoId", .postId = ""});
    // "1644114654/Bad" has no scheme or host, so it is logged as an address error.
    w->UrlListBox.SetText(QStringLiteral("1644114654/Bad\r\n") + Address("NoId") + "\r\n" +
                          Address("Empty") + "\r\n" + Address("Zero"));
    SelectArea(w->CommentAreaRadio);
    ClickStart();
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains("微博地址错误：1644114654/Bad     请给出类似这种具体某条微博地址：" +
                             fake.Origin() + "/1644114654/OiZre8dir"));
    EXPECT_TRUE(log.contains("获取采集ID失败"));
    EXPECT_TRUE(log.contains(Address("Empty") + " 总有 9 页，但连续 5 页没有数据，无法采集更多页，"
                                                "提前跳出本条微博的采集【这是新浪限制】"));
    EXPECT_TRUE(log.contains(Address("Zero") +
                             " 总有 5 页，但第 2 页 max_id 获取失败，无法采集更多页，"
                             "提前跳出本条微博的采集【这是新浪限制】"));
    EXPECT_EQ(fake.QueriesTo(kComments).filter("&id=1&").size(), 6);
    EXPECT_EQ(fake.QueriesTo(kComments).filter("&id=2&").size(), 1);
}

// A 20 MB nickname: the run ends in normal time, the file holds the whole line and the log
// pane a bounded part of it.
TEST_F(CollectionWindowTest, AHugeFieldIsWholeInTheFileAndCutInTheLogPane) {
    constexpr qsizetype kHuge = 20'000'000;
    fake.AddPost(
        {.postCode = "Huge", .pages = 1, .entriesPerPage = 2, .firstNicknameLength = kHuge});
    w->UrlListBox.SetText(Address("Huge"));
    ClickStart();
    QStringList lines = PageLines(1, 2);
    // The expected first line: the whole long nickname and the ID of entry 0 of page 1.
    lines[0] = FakeWeibo::LongNickname(kHuge) + QLatin1Char(',') +
               QString::number(FakeWeibo::UserId(7000000000, 1, 0));
    EXPECT_EQ(saveDir.Read("评论区-1644114654-Huge.txt"), FileBytes(lines));
    const QStringList log = LogLines();
    qsizetype longest = 0;
    for (const QString& line : log)
        longest = std::max(longest, line.size());
    // At most 2001 characters per log pane line: the first 2000 of a long line plus the ellipsis
    // character U+2026.
    EXPECT_LE(longest, 2001);
    EXPECT_TRUE(log.contains(lines[0].left(2000) + QChar(0x2026)));
    EXPECT_TRUE(log.contains(lines[1]));
    EXPECT_EQ(w->LogLabel.Text(), QStringLiteral("采集日志：已采集 2 条"));
}

// A user who types into the log pane by mistake takes it back, with Ctrl+Z or the menu's
// 撤销, before a run and after one; the lines the run wrote are never undone.
TEST_F(CollectionWindowTest, TypingInTheLogPaneIsUndoneButTheRunsLinesAreNot) {
    fake.AddPost({.postCode = "Undo", .pages = 1, .entriesPerPage = 2, .totalNumber = "2"});
    w->UrlListBox.SetText(Address("Undo"));
    rg_VelmarChaoJiBianJiKuang1* log = w->LogBox.Edit();
    ASSERT_NE(log, nullptr);
    bool undoOffered = false;
    // The hook stands in for the context menu. It records whether undo is enabled and returns that
    // action, as if the user chose it.
    SetPopupMenuHookForTesting([&](QMenu*, QPoint) {
        QAction* undo = log->Menu().Item(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kUndo);
        undoOffered = undo->isEnabled();
        return undo;
    });
    // Clears the hook when the test ends, even if an ASSERT returns early.
    struct HookReset {
        ~HookReset() { SetPopupMenuHookForTesting(nullptr); }
    } hookReset;
    const auto typeAtTheEnd = [&](const char* text) {
        // Moves to the end first, so typed text lands after the run's lines.
        log->moveCursor(QTextCursor::End);
        QTest::keyClicks(log, text);
    };
    const auto undoByKey = [&] { QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier); };
    const auto undoByMenu = [&] {
        undoOffered = false;
        // The right click opens the menu, which the hook answers.
        QTest::mouseClick(log->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    };

    typeAtTheEnd("oops");
    EXPECT_EQ(w->LogBox.Text(), "oops");
    // Typing before a run is undone completely.
    undoByKey();
    EXPECT_EQ(w->LogBox.Text(), "");

    ClickStart();
    const QString runLog = w->LogBox.Text();
    ASSERT_TRUE(runLog.contains(PageLines(1, 2).join("\r\n") + "\r\n"));
    // After the run, undo finds nothing of the user's to take back. The run's lines stay, and the
    // menu's undo is disabled.
    undoByKey();
    EXPECT_EQ(w->LogBox.Text(), runLog);
    undoByMenu();
    EXPECT_FALSE(undoOffered);
    EXPECT_EQ(w->LogBox.Text(), runLog);

    typeAtTheEnd("mistake");
    EXPECT_EQ(w->LogBox.Text(), runLog + "mistake");
    // The menu's undo removes only the typed word.
    undoByMenu();
    EXPECT_TRUE(undoOffered);
    EXPECT_EQ(w->LogBox.Text(), runLog);
    typeAtTheEnd("again");
    undoByKey();
    EXPECT_EQ(w->LogBox.Text(), runLog);
    // A second undo does not reach into the run's lines.
    undoByKey();
    EXPECT_EQ(w->LogBox.Text(), runLog);
}

TEST_F(CollectionWindowTest, PageLimitAndInterval) {
    fake.AddPost({.postCode = "L", .pages = 5, .entriesPerPage = 1});
    w->UrlListBox.SetText(Address("L"));
    SelectArea(w->RepostAreaRadio);
    // Page limit and interval, set through the window's edits.
    w->PageCountEdit.SetText(QStringLiteral("2"));
    w->PageIntervalEdit.SetText(QStringLiteral("0.5"));
    const auto start = std::chrono::steady_clock::now();
    ClickStart();
    const auto runMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    const auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The two page requests are at least the 500 ms interval apart.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(requests[2].at - requests[1].at)
                  .count(),
              500);
    EXPECT_LT(runMs, 1000); // no second wait after the page that reached the limit
}

TEST_F(CollectionWindowTest, StartButtonDuringTheWaitStopsAtOnce) {
    fake.AddPost({.postCode = "S", .pages = 4, .entriesPerPage = 1});
    w->UrlListBox.SetText(Address("S"));
    w->PageIntervalEdit.SetText(QStringLiteral("30"));
    // The click comes once the first page is in, so the run is in its 30 s wait whatever
    // the machine's load.
    std::chrono::steady_clock::time_point clickedAt;
    QTimer poll;
    poll.setInterval(10);
    // Polls every 10 ms for the label showing one entry collected, then clicks once. The click is
    // made inside the outer ClickStart, which returns only after the stopped run ends.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (w->LogLabel.Text() != QStringLiteral("采集日志：已采集 1 条")) return;
        poll.stop();
        clickedAt = std::chrono::steady_clock::now();
        ClickStart();
    });
    poll.start();
    ClickStart();
    // The poll stopped itself, so the click was made.
    ASSERT_FALSE(poll.isActive());
    const auto unwound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - clickedAt);
    EXPECT_LT(unwound.count(), 1000); // not the 30 s wait
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 1);
    EXPECT_EQ(w->StartButton.GetText(), QStringLiteral("开始采集"));
    // The stop flag stays set after the stopped run.
    EXPECT_TRUE(w->StopFlag);
}

TEST_F(CollectionWindowTest, StartButtonWhilePagesComeBackToBackStopsWithinAFrame) {
    // 400 pages of 20 entries, so without a stop the run would go far past page 20.
    fake.AddPost({.postCode = "B", .pages = 400, .entriesPerPage = 20});
    w->UrlListBox.SetText(Address("B"));
    // The click is posted by the service when page 20 is asked for, so it waits in the
    // queue for the run's next pump like a user's click.
    // The service may still be answering the page cut off by the stop when this body
    // returns, so its handler owns what it counts.
    struct Shared {
        std::atomic<int> pages{0};
        std::chrono::steady_clock::time_point clickedAt;
    };
    auto shared = std::make_shared<Shared>();
    std::atomic<int>& pages = shared->pages;
    std::chrono::steady_clock::time_point& clickedAt = shared->clickedAt;
    // Replaces the fake's comment handler. The handler counts pages in shared state it holds a
    // copy of, because it may still run after this body returns. It answers with the fake's usual
    // reply.
    fake.Service().Route(kComments, [this, shared](const testsupport::RecordedRequest& r) {
        if (++shared->pages == 20) {
            shared->clickedAt = std::chrono::steady_clock::now();
            QMetaObject::invokeMethod(
                w->Widget(), [&] { ClickStart(); }, Qt::QueuedConnection);
        }
        return testsupport::FakeReply::Json(fake.ReplyFor(kComments, r.query));
    });
    ClickStart();
    const auto unwound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - clickedAt);
    // The run ends within 60 ms of page 20 being asked for.
    EXPECT_LT(unwound.count(), 60);
    // Fewer than all 400 pages were asked.
    EXPECT_LT(pages.load(), 400);
    EXPECT_EQ(w->StartButton.GetText(), QStringLiteral("开始采集"));
    EXPECT_TRUE(w->StopFlag);
}

// On a real X display: a click of the real mouse on the start button, made while pages
// come back to back, is seen by the run's next pump and stops it.
TEST_F(CollectionWindowTest, ARealClickStopsARunningCollectionOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    fake.AddPost({.postCode = "X", .pages = 2000, .entriesPerPage = 20});
    w->UrlListBox.SetText(Address("X"));
    QWidget* button = w->ControlWidget(129);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Widget()));
    const QPoint centre = button->mapToGlobal(button->rect().center());
    // The pointer is moved over the button before the run, so the later click only presses.
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(centre));
    std::chrono::steady_clock::time_point clickedAt;
    // 300 ms into the run, a detached xdotool process clicks the first mouse button.
    QTimer::singleShot(300, [&] {
        clickedAt = std::chrono::steady_clock::now();
        QProcess::startDetached(QStringLiteral("xdotool"),
                                {QStringLiteral("click"), QStringLiteral("1")});
    });
    ClickStart();
    const auto unwound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - clickedAt);
    EXPECT_LT(fake.QueriesTo(kComments).size(), 2000);
    EXPECT_LT(unwound.count(), 1000) << "xdotool starts, clicks, and the run unwinds";
    // Prints the measured time, so slow machines can be told apart from a stop that failed.
    std::printf("stopped %lld ms after xdotool was started\n",
                static_cast<long long>(unwound.count()));
    EXPECT_EQ(w->StartButton.GetText(), QStringLiteral("开始采集"));
}

TEST_F(CollectionWindowTest, MergeWritesEveryLineOfTheRunToOneFile) {
    fake.AddPost({.postCode = "M1", .postId = "1", .pages = 2, .entriesPerPage = 2});
    fake.AddPost({.postCode = "M2",
                  .postId = "2",
                  .pages = 1,
                  .entriesPerPage = 2,
                  .userIdBase = 8000000000});
    w->UrlListBox.SetText(Address("M1") + "\r\n" + Address("M2"));
    // Checks the merge box through its field, not with the mouse.
    w->MergeSaveCheckBox.Set(&ButtonFields::Checked, 1);
    ClickStart();
    EXPECT_EQ(saveDir.Read("评论区-合并保存.txt"),
              FileBytes(PageLines(1, 2) + PageLines(2, 2) + PageLines(1, 2, 8000000000)));
    EXPECT_FALSE(saveDir.Exists("评论区-1644114654-M1.txt"));
}

TEST_F(CollectionWindowTest, ClosingDuringARunStopsItAndClosesAfterwards) {
    fake.AddPost({.postCode = "C", .pages = 4, .entriesPerPage = 1});
    w->UrlListBox.SetText(Address("C"));
    w->PageIntervalEdit.SetText(QStringLiteral("30"));
    // 400 ms in, during the 30 s wait, Close is refused while the run is on the stack. It stops
    // the run, and the window closes after the run ends.
    QTimer::singleShot(400, [&] {
        EXPECT_FALSE(w->Close()); // refused for now: the run is on the stack
    });
    ClickStart();
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 1);
    // Waits for the window to be gone or hidden.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !w->Widget() || !w->Widget()->isVisible(); }));
    // The line written before the close stays in the file.
    EXPECT_EQ(saveDir.Read("评论区-1644114654-C.txt"), FileBytes(PageLines(1, 1)));
}

TEST_F(CollectionWindowTest, ClosingDuringAStalledFetchAbortsItAtOnce) {
    fake.AddPost({.postCode = "H", .pages = 3, .entriesPerPage = 1});
    w->UrlListBox.SetText(Address("H"));
    // Page 2 is kept back far beyond the 60 s time-out of a fetch; the interval after page 1
    // gives the watch below the time to hold it back.
    w->PageIntervalEdit.SetText(QStringLiteral("0.3"));
    bool stalled = false;
    QTimer watch;
    // The first tick after page 1's line appears sets the latency. Once page 2's query has reached
    // the service, Close is called.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!stalled && LogLines().contains(PageLines(1, 1).first())) {
            fake.Service().SetLatency(120000);
            stalled = true;
        } else if (stalled && fake.QueriesTo(kComments).size() >= 2) {
            watch.stop();
            EXPECT_FALSE(w->Close()); // a stop request: the window closes once the run ends
        }
    });
    watch.start(5);
    const auto start = std::chrono::steady_clock::now();
    ClickStart();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    fake.Service().SetLatency(0);
    EXPECT_LT(took.count(), 10000); // not the time-out, and no second attempt
    // Page 2 was asked once and not asked again.
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 2);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !w->Widget() || !w->Widget()->isVisible(); }));
    EXPECT_EQ(saveDir.Read("评论区-1644114654-H.txt"), FileBytes(PageLines(1, 1)));
}

TEST_F(CollectionWindowTest, AFolderPickedWithTheChooseDirectoryButtonReceivesTheRun) {
    testsupport::TempDir target;
    ASSERT_TRUE(QDir().mkpath(target.File(QStringLiteral("picked/inner"))));
    fake.AddPost({.postCode = "P", .pages = 1, .entriesPerPage = 2});
    w->UrlListBox.SetText(Address("P"));
    QString title;
    bool modal = false;
    // The hook is called when the picker is shown. The single shot defers the clicks until the
    // picker's own event loop is running.
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting([&](rg_VelmarLiuLanWenJianGaLei& p) {
        QTimer::singleShot(0, [&] {
            title = p.PromptLabel.Text();
            // The picker must be the active modal widget while it is open.
            modal = QApplication::activeModalWidget() == p.Widget();
            // The picker opened on the save directory; the user picks another folder.
            p.FolderTree.SelectPath(target.File(QStringLiteral("picked")));
            QWidget* ok = p.OkButton.ViewCanvas.Widget();
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        });
    });
    // Opens the picker; returns after the picker closes.
    ClickButton(101);
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(nullptr);
    EXPECT_EQ(title, QStringLiteral("选择保存到的目录："));
    EXPECT_TRUE(modal);
    // The picked folder, with a trailing slash.
    EXPECT_EQ(w->SaveDirEdit.Text(), target.File(QStringLiteral("picked/")));

    ClickStart();
    EXPECT_EQ(target.Read(QStringLiteral("picked/评论区-1644114654-P.txt")),
              FileBytes(PageLines(1, 2)));
    // Nothing was written to the save folder set up before the pick.
    EXPECT_FALSE(saveDir.Exists("评论区-1644114654-P.txt"));
}

// A folder named in bytes that are not UTF-8, picked with the choose-directory button,
// receives every page of the run in itself; no look-alike folder appears.
TEST_F(CollectionWindowTest, AFolderNamedInBytesThatAreNotUtf8ReceivesTheRunAsItself) {
    // A temporary folder whose names are handled as raw bytes.
    testsupport::RawTempDir target;
    ASSERT_TRUE(target.MakeFolder("x\xFF"));
    fake.AddPost({.postCode = "B", .pages = 2, .entriesPerPage = 2});
    w->UrlListBox.SetText(Address("B"));
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting([&](rg_VelmarLiuLanWenJianGaLei& p) {
        QTimer::singleShot(0, [&] {
            p.FolderTree.SelectPath(target.Named("x\xFF"));
            QWidget* ok = p.OkButton.ViewCanvas.Widget();
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        });
    });
    ClickButton(101);
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(nullptr);
    // EncodeFileName of the edit's text must give back the folder's exact bytes, with a trailing
    // slash.
    ASSERT_EQ(EncodeFileName(w->SaveDirEdit.Text()), target.Raw("x\xFF/"));

    ClickStart();
    const QByteArray file = target.Raw("x\xFF/") + QByteArray("评论区-1644114654-B.txt");
    EXPECT_EQ(testsupport::RawRead(file), FileBytes(PageLines(1, 2) + PageLines(2, 2)));
    // The temporary folder holds only the one byte-named folder, no look-alike.
    EXPECT_EQ(testsupport::RawEntries(target.Raw("")), QList<QByteArray>{"x\xFF"});
    // No save failed on any page.
    EXPECT_TRUE(LogLines().filter(QStringLiteral("保存文件失败")).isEmpty());
}

} // namespace
