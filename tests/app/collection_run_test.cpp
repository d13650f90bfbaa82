// The collection run against the fake service, through a fake of the main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "app/collection_run.h"
#include "framework/base/program_folder.h"
#include "support/fake_weibo.h"
#include "support/output_files.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

namespace {

using testsupport::FakeWeibo;
using testsupport::FakeWeiboPost;

const QString kComments = QStringLiteral("/ajax/statuses/buildComments");
const QString kShow = QStringLiteral("/ajax/statuses/show");

// The main window as the run sees it, with its controls as plain values.
struct FakeView : CollectionView {
    // The start button's text. The run sets it to 停止采集 while it works and back to 开始采集 when it
    // ends. Each set is also appended to captions, so the order can be checked: a run over an
    // empty list gives {"停止采集", "开始采集"}.
    QString caption = QStringLiteral("开始采集");
    // The run reads this flag to know when to stop. A second RunCollection on the same view while
    // a run is going sets it. It stays true after the stopped run returns, as
    // StopDuringTheIntervalEndsTheRunAtOnce checks at its end.
    bool stop = false;
    QStringList log;
    QString collectedCaption;
    // Chooses which single *AreaSelected answer is true: 0 for comments, 1 for reposts, 2 for
    // likes. Any other value makes all three false.
    int area = 0; // the selected radio
    // The defaults mean no page limit and no wait between pages. Tests put a page count such as
    // "2" in pageLimit and seconds such as "0.5" in interval.
    QString pageLimit = QStringLiteral("全部"), interval = QStringLiteral("0");
    QString minLength = QStringLiteral("不限"), maxLength = QStringLiteral("不限");
    // FakeWeibo::PageLines gives its expected lines under this template only. Changing it here
    // breaks every comparison of log or file lines with PageLines.
    QString lineTemplate = QStringLiteral("#昵称#,#ID#");
    QString saveDir;
    bool merge = false;
    QString addresses;
    // The first test checks that this value reaches the service unchanged as the cookie of every
    // request.
    QString cookie = QStringLiteral("SUB=abc; SUBP=def");
    // A run with an empty cookie and this caption set to 登录微博 calls RunLogin. With loginVisible
    // true, a run calls HarvestLoginCookies first. StartOfARunHarvestsLogsInAndHandlesAnEmptyList
    // checks both.
    QString loginCaption = QStringLiteral("已登录微博");
    bool loginVisible = false;
    // Call counters for the login, harvest and settings hooks, read after a run to count what it
    // asked of the window.
    int harvests = 0, logins = 0, settingsSaves = 0;
    QStringList captions;
    // Called after each log line has been stored. This lets a test act at an exact point of a run:
    // lift a page limit, change the save folder, start or end a file fault, or schedule a stop
    // press.
    std::function<void(const QString&)> onLog;

    QString StartCaption() override { return caption; }
    void SetStartCaption(const QString& c) override {
        caption = c;
        captions << c;
    }
    bool StopFlag() override { return stop; }
    void SetStopFlag(bool s) override { stop = s; }
    void AppendLogLine(const QString& line) override {
        log << line;
        if (onLog) onLog(line);
    }
    void ClearLog() override { log.clear(); }
    void SetCollectedCaption(const QString& c) override { collectedCaption = c; }
    bool CommentAreaSelected() override { return area == 0; }
    bool RepostAreaSelected() override { return area == 1; }
    bool LikeAreaSelected() override { return area == 2; }
    QString PageLimitText() override { return pageLimit; }
    QString PageIntervalText() override { return interval; }
    QString MinLengthText() override { return minLength; }
    QString MaxLengthText() override { return maxLength; }
    QString LineTemplateText() override { return lineTemplate; }
    QString SaveDirectoryText() override { return saveDir; }
    bool MergeChecked() override { return merge; }
    QString AddressListText() override { return addresses; }
    QString CookieText() override { return cookie; }
    bool LoginWindowVisible() override { return loginVisible; }
    // Replacing the cookie with a known value shows that the run took the harvested cookie and not
    // the typed one.
    void HarvestLoginCookies() override {
        ++harvests;
        cookie = QStringLiteral("SUB=harvested");
    }
    QString LoginCaption() override { return loginCaption; }
    void RunLogin() override { ++logins; }
    void SaveSettings() override { ++settingsSaves; }
    // The run calls Pump while it is on the stack. Processing events here is what lets timers
    // queued by a test fire inside a run, including a second press that asks for a stop.
    void Pump() override { QCoreApplication::processEvents(); }
};

class CollectionRunTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder as the save directory, so expected files never meet
    // those of another test.
    void SetUp() override { view.saveDir = dir.Path(); }
    // Builds origin/uid/code, the shape of post address the run accepts. The default uid is the
    // one every expected file name carries, e.g. 评论区-1644114654-Code1.txt.
    QString Address(const QString& code, const QString& uid = QStringLiteral("1644114654")) {
        return fake.Origin() + QLatin1Char('/') + uid + QLatin1Char('/') + code;
    }
    // Runs a whole collection synchronously against the fake and returns only once the run has
    // ended.
    void Run() { RunCollection(view, fake.Origin()); }
    // A post of `pages` pages of two users each, and a second post of one page with one user
    // of other IDs, to come between two passes of the first.
    void AddPostAndAnother(const char* code, const char* other, int pages) {
        // The first post keeps the fake's default post id and user IDs. The second has id 99 and
        // IDs from 8000000000, so its queries and lines never match the first's.
        fake.AddPost({.postCode = code, .pages = pages, .entriesPerPage = 2});
        fake.AddPost({.postCode = other,
                      .postId = "99",
                      .pages = 1,
                      .entriesPerPage = 1,
                      .userIdBase = 8000000000});
    }
    // The lines the fake serves for entries 0..count-1 of a page under the "#昵称#,#ID#"
    // template.
    static QStringList PageLines(int page, int count, qint64 base = 7000000000) {
        // Uses the same generator the fake serves from, so expected lines follow any change to the
        // fake's entries.
        return FakeWeibo::PageLines(page, count, base);
    }
    static QByteArray FileBytes(const QStringList& lines) {
        // The exact bytes a file holding these lines is expected to have, as the output helper
        // builds them.
        return testsupport::OutputFileBytes(lines);
    }

    // Members are built in order, so dir exists before SetUp copies its path into view.saveDir.
    testsupport::TempDir dir;
    FakeWeibo fake;
    FakeView view;
};

TEST_F(CollectionRunTest, CommentAreaFollowsTheCursorAndWritesEachPage) {
    fake.AddPost({.postCode = "OiZre8dir", .pages = 3, .entriesPerPage = 2, .totalNumber = "41"});
    // Blank lines, leading spaces, CR LF and a trailing query surround the one address. The run
    // trims them: the referer sent and the address logged are the bare address, and one post is
    // counted (1/1).
    view.addresses = QStringLiteral("\r\n  ") + Address("OiZre8dir") +
                     QStringLiteral("?refer_flag=1001 \r\n\r\n");
    Run();

    const QString referer = Address("OiZre8dir");
    // One show query for the post code. Then three comment queries: the first has no max_id, and
    // each later one carries the cursor the previous page returned. Page 3's cursor 0 is logged
    // but asks for nothing more.
    EXPECT_EQ(fake.QueriesTo(kShow), QStringList{"id=OiZre8dir"});
    const QString head = "is_asc=0&is_reload=1&id=5045260761957739&is_show_bulletin=0&is_mix=0";
    EXPECT_EQ(
        fake.QueriesTo(kComments),
        (QStringList{head + "&count=20&uid=1644114654",
                     head + "&max_id=" + FakeWeibo::CursorOfPage(1) + "&count=20&uid=1644114654",
                     head + "&max_id=" + FakeWeibo::CursorOfPage(2) + "&count=20&uid=1644114654"}));
    for (const auto& r : fake.Requests()) {
        EXPECT_EQ(QString::fromUtf8(r.referer), referer);
        EXPECT_EQ(r.cookie, "SUB=abc; SUBP=def");
    }

    const QString p = referer;
    // The log in order: the post's position and address, the id lookup and its result, then "41 条
    // 3 页". 41 entries at 20 per page round up to 3 pages. Then, per page, its position, the next
    // page's cursor and the page's lines.
    EXPECT_EQ(
        view.log,
        (QStringList{" (1/1)" + p, "获取采集ID中,1644114654,OiZre8dir", "采集ID：5045260761957739",
                     "41 条 3 页", " 微博(1/1) 页号(1/3)", "max_id：" + FakeWeibo::CursorOfPage(1)}
         << PageLines(1, 2)
         << QStringList{" 微博(1/1) 页号(2/3)", "max_id：" + FakeWeibo::CursorOfPage(2)}
         << PageLines(2, 2) << QStringList{" 微博(1/1) 页号(3/3)", "max_id：0"}
         << PageLines(3, 2)));
    // All six lines, in page order, go to one file named by area, user ID and post code.
    EXPECT_EQ(dir.Read("评论区-1644114654-OiZre8dir.txt"),
              FileBytes(PageLines(1, 2) + PageLines(2, 2) + PageLines(3, 2)));
    // 6 = 3 pages × 2 entries, each user counted once.
    EXPECT_EQ(view.collectedCaption, QStringLiteral("采集日志：已采集 6 条"));
    EXPECT_EQ(view.caption, QStringLiteral("开始采集"));
    // The run's first caption is 停止采集, and it ends back on 开始采集.
    EXPECT_EQ(view.captions.first(), QStringLiteral("停止采集"));
    // One run saves the settings once and, with a cookie present, never calls RunLogin.
    EXPECT_EQ(view.settingsSaves, 1);
    EXPECT_EQ(view.logins, 0);
}

TEST_F(CollectionRunTest, RepostAndLikeAreasPageByNumber) {
    struct Case {
        int area;
        QString path, queryOfPage2, file;
    };
    // Reposts and likes are fetched by page number, not by cursor. Only the page 2 query is
    // compared, since it is the first to carry a page parameter.
    const Case cases[] = {
        {1, "/ajax/statuses/repostTimeline", "id=5045260761957739&page=2&moduleID=feed",
         "转发区-1644114654-Code1.txt"},
        {2, "/ajax/statuses/likeShow",
         "id=5045260761957739&attitude_type=0&attitude_enable=1&page=2&count=20",
         "点赞区-1644114654-Code1.txt"},
    };
    fake.AddPost({.postCode = "Code1", .pages = 2, .entriesPerPage = 3});
    view.addresses = Address("Code1");
    view.minLength = QStringLiteral("100000"); // ignored in the like area only
    for (const Case& c : cases) {
        // The fake's request list is cleared between cases, so QueriesTo counts only the current
        // area's run.
        fake.ClearRequests();
        view.area = c.area;
        Run();
        const QStringList queries = fake.QueriesTo(c.path);
        ASSERT_EQ(queries.size(), 2) << c.path.toStdString();
        EXPECT_EQ(queries[1], c.queryOfPage2);
        // With a minimum length of 100000 every repost line is dropped, yet the repost file is
        // still written, empty. Likes keep all six lines of their two pages.
        EXPECT_EQ(dir.Read(c.file),
                  c.area == 2 ? FileBytes(PageLines(1, 3) + PageLines(2, 3)) : FileBytes({}));
    }
}

TEST_F(CollectionRunTest, BadAddressesAndFailedShowGoOnWithTheNext) {
    fake.AddPost({.postCode = "Good", .pages = 1, .entriesPerPage = 1});
    // An empty post id in the show reply makes the id lookup fail for that post. No comment page
    // is asked for it and no file is made.
    fake.AddPost({.postCode = "NoId", .postId = ""});
    // An address without a scheme is logged as an address error, together with the example address
    // the run builds from the origin. The run then goes on.
    const QString noScheme = QStringLiteral("weibo.example/123/Abc");
    view.addresses = noScheme + "\r\n" + Address("NoId") + "\r\n" + Address("Good");
    Run();
    EXPECT_TRUE(view.log.contains("微博地址错误：" + noScheme +
                                  "     请给出类似这种具体某条微博地址：" +
                                  ExamplePostAddress(fake.Origin())));
    EXPECT_EQ(view.log.count("获取采集ID失败"), 1);
    // The position counts every listed address, bad ones included, so Good is logged as 3 of 3.
    EXPECT_TRUE(view.log.contains(" (3/3)" + Address("Good")));
    // Only Good's single page is fetched; neither failed address reaches the comment path.
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 1);
    EXPECT_EQ(dir.Read("评论区-1644114654-Good.txt"), FileBytes(PageLines(1, 1)));
    EXPECT_FALSE(dir.Exists("评论区-1644114654-NoId.txt"));
}

TEST_F(CollectionRunTest, FiveEmptyPagesEndThePostFourDoNot) {
    // Pages 2 to 6 are empty: five in a row end the post after page 6, so pages 7 and 8 are never
    // asked.
    fake.AddPost(
        {.postCode = "Five", .pages = 8, .entriesPerPage = 1, .emptyPages = {2, 3, 4, 5, 6}});
    fake.AddPost({.postCode = "Four",
                  .postId = "4444",
                  .pages = 6,
                  .entriesPerPage = 1,
                  .emptyPages = {2, 3, 4, 5},
                  .userIdBase = 8000000000});
    view.area = 1;
    view.addresses = Address("Five") + "\r\n" + Address("Four");
    Run();
    EXPECT_TRUE(view.log.contains(
        Address("Five") +
        " 总有 8 页，但连续 5 页没有数据，无法采集更多页，提前跳出本条微博的采集【这是新浪限制】"));
    const QStringList queries = fake.QueriesTo("/ajax/statuses/repostTimeline");
    EXPECT_EQ(queries.filter("id=5045260761957739&").size(), 6); // pages 1-6, then the end
    // Four empty pages (2–5) are passed over. All six pages are asked, and the file holds only the
    // lines of pages 1 and 6.
    EXPECT_EQ(queries.filter("id=4444&").size(), 6);
    EXPECT_EQ(dir.Read("转发区-1644114654-Four.txt"),
              FileBytes(PageLines(1, 1, 8000000000) + PageLines(6, 1, 8000000000)));
}

TEST_F(CollectionRunTest, ZeroMaxIdEndsThePostOnlyBeforeTheLastPage) {
    // From page 2 on, the fake answers max_id 0. With 5 pages due, page 2's zero cursor leaves
    // page 3 unreachable, so only two queries are made and page 3 is named in the log. In the
    // first test, 0 on the last page is a normal end.
    fake.AddPost({.postCode = "Zero", .pages = 5, .entriesPerPage = 1, .zeroMaxIdFromPage = 2});
    view.addresses = Address("Zero");
    Run();
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 2);
    EXPECT_EQ(view.log.last(), Address("Zero") +
                                   " 总有 5 页，但第 3 页 max_id 获取失败，无法采集更多页，"
                                   "提前跳出本条微博的采集【这是新浪限制】");
    EXPECT_EQ(dir.Read("评论区-1644114654-Zero.txt"), FileBytes(PageLines(1, 1) + PageLines(2, 1)));
}

// A service that answers a cursor this post already asked with would have the post
// fetched to the end of "total_number": the post ends with a line saying why. The set is
// the post's own: the second post's cursors were asked by the first.
TEST_F(CollectionRunTest, ACursorAskedBeforeEndsThePost) {
    // Each cursorOfPage entry makes the fake repeat at one page a cursor this post already used.
    // The counts show how: for Stuck, {2,1} stops the post after 2 requests, naming page 3. For
    // Cycle, {3,1} stops it after 3 requests, naming page 4.
    const struct {
        QString code;
        QByteArray id;
        std::map<int, int> cursorOfPage;
        int requests;
        qint64 users;
    } cases[] = {
        {"Stuck", "1", {{2, 1}}, 2, 7000000000},
        {"Cycle", "2", {{3, 1}}, 3, 8000000000},
    };
    for (const auto& c : cases) {
        fake.AddPost({.postCode = c.code,
                      .postId = c.id,
                      .pages = 1000,
                      .entriesPerPage = 1,
                      .userIdBase = c.users,
                      .cursorOfPage = c.cursorOfPage});
        view.addresses += Address(c.code) + QStringLiteral("\r\n");
    }
    Run();
    for (const auto& c : cases) {
        // The two posts are told apart by their id value inside the comment query.
        EXPECT_EQ(fake.QueriesTo(kComments).filter("&id=" + c.id + "&").size(), c.requests)
            << c.code.toStdString();
        EXPECT_TRUE(view.log.contains(Address(c.code) + " 总有 1000 页，但第 " +
                                      QString::number(c.requests + 1) +
                                      " 页 max_id 与之前的页重复，无法采集更多页，"
                                      "提前跳出本条微博的采集【这是新浪限制】"))
            << c.code.toStdString();
        QStringList lines;
        for (int page = 1; page <= c.requests; ++page)
            lines += PageLines(page, 1, c.users);
        EXPECT_EQ(dir.Read("评论区-1644114654-" + c.code + ".txt"), FileBytes(lines));
    }
}

TEST_F(CollectionRunTest, TotalNumberDecidesThePages) {
    // total_number to pages at 20 per page: 41→3, 40→2, 1→1. A "-" or "0" gives 0 pages, and the
    // count logged for "-" is empty. Even at 0 pages one request is made, hence std::max(pages,
    // 1).
    const std::pair<QByteArray, int> cases[] = {{"41", 3}, {"40", 2}, {"1", 1}, {"-", 0}, {"0", 0}};
    for (const auto& [total, pages] : cases) {
        // A fresh service per case, so its query list holds only this case's requests. Its address
        // uses uid 1.
        FakeWeibo service;
        service.AddPost({.postCode = "T", .pages = 9, .entriesPerPage = 1, .totalNumber = total});
        view.area = 1;
        view.addresses = service.Origin() + "/1/T";
        RunCollection(view, service.Origin());
        EXPECT_EQ(service.QueriesTo("/ajax/statuses/repostTimeline").size(), std::max(pages, 1))
            << total.constData();
        EXPECT_TRUE(view.log.contains((total == "-" ? QString() : QString::fromUtf8(total)) +
                                      " 条 " + QString::number(pages) + " 页"));
    }
}

TEST_F(CollectionRunTest, PageLimitAndIntervalWait) {
    fake.AddPost({.postCode = "L", .pages = 5, .entriesPerPage = 1});
    view.area = 1;
    view.addresses = Address("L");
    view.pageLimit = QStringLiteral("2");
    // A half-second wait between pages, measured between the requests the fake records.
    view.interval = QStringLiteral("0.5");
    QElapsedTimer timer;
    timer.start();
    Run();
    const qint64 runMs = timer.elapsed();
    const auto requests = fake.Requests();
    // The limit of 2 stops the run after two of the post's five pages.
    ASSERT_EQ(requests.size(), 3u); // show, page 1, page 2
    const auto gap =
        std::chrono::duration_cast<std::chrono::milliseconds>(requests[2].at - requests[1].at);
    // The two page requests are at least the 500 ms interval apart.
    EXPECT_GE(gap.count(), 500);
    // One wait only: none after the page that reached the limit.
    EXPECT_LT(runMs, 1000);
}

TEST_F(CollectionRunTest, StopDuringTheIntervalEndsTheRunAtOnce) {
    fake.AddPost({.postCode = "S", .pages = 4, .entriesPerPage = 1});
    view.addresses = Address("S");
    // A 30 s interval, so without a working stop the run would last well over a minute.
    view.interval = QStringLiteral("30");
    std::chrono::steady_clock::time_point stoppedAt;
    view.onLog = [&](const QString& line) {
        // Acts on the first line of page 1, which is logged before the run starts its wait.
        if (line != PageLines(1, 1).first()) return;
        // 100 ms later, inside the run's wait, the timer fires through Pump. Calling RunCollection
        // again on the same view asks for a stop and returns at once. The caption stays 停止采集
        // because the first run still owns the window.
        QTimer::singleShot(100, [&] {
            stoppedAt = std::chrono::steady_clock::now();
            RunCollection(view, fake.Origin()); // the second press: a stop request
            EXPECT_EQ(view.caption, QStringLiteral("停止采集"));
        });
    };
    Run();
    const auto unwound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - stoppedAt);
    // The stopped run must return within 60 ms of the press, not after the 30 s wait.
    EXPECT_LT(unwound.count(), 60);
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 1);
    EXPECT_EQ(view.caption, QStringLiteral("开始采集"));
    EXPECT_TRUE(view.stop); // stays set until the next run
}

TEST_F(CollectionRunTest, MergeKeepsEveryLineOfTheRunOnceInOneFile) {
    fake.AddPost({.postCode = "M1", .pages = 2, .entriesPerPage = 2});
    fake.AddPost({.postCode = "M2", .postId = "99", .pages = 1, .entriesPerPage = 3});
    view.merge = true;
    view.addresses = Address("M1") + "\r\n" + Address("M2");
    // An older merged file, longer than the new content, stands in the folder. The check shows it
    // is replaced whole, with no old bytes left after the new lines.
    ASSERT_TRUE(
        dir.Write("评论区-合并保存.txt", "an older run's file, longer than the new one........"));
    Run();
    // M2's first two entries repeat lines of M1's page 1: collected once.
    EXPECT_EQ(dir.Read("评论区-合并保存.txt"),
              FileBytes(PageLines(1, 2) + PageLines(2, 2) + PageLines(1, 3).mid(2)));
    // With merging on, no per-post file is made.
    EXPECT_FALSE(dir.Exists("评论区-1644114654-M1.txt"));
    // 5 = M1's four lines plus M2's one new line. The repeated users are counted once.
    EXPECT_EQ(view.collectedCaption, QStringLiteral("采集日志：已采集 5 条"));
}

// With merging off, a post that comes again in the run continues the file the run wrote
// for it: its first pass's lines stay, once, and what is new is added. The first pass
// reads page 1 only, the second finds page 1 again and page 2 new.
TEST_F(CollectionRunTest, APostThatComesAgainContinuesItsFile) {
    AddPostAndAnother("A1", "B1", 2);
    const QString a = Address("A1"), b = Address("B1");
    const struct {
        const char* what;
        QStringList addresses;
    } cases[] = {
        {"the same address twice", {a, a}},
        {"once with a query", {a, a + "?type=comment"}},
        {"another post between", {a, b, a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir out;
        // A fresh folder per case, so each case's files start absent.
        view.saveDir = out.Path();
        view.addresses = c.addresses.join("\r\n");
        // The first pass stops after page 1. The hook lifts the limit when the second address
        // begins (" (2/"), so A's second pass reads to the end.
        view.pageLimit = QStringLiteral("1");
        view.onLog = [&](const QString& line) {
            if (line.startsWith(QStringLiteral(" (2/"))) view.pageLimit = QStringLiteral("全部");
        };
        Run();
        EXPECT_EQ(out.Read("评论区-1644114654-A1.txt"),
                  FileBytes(PageLines(1, 2) + PageLines(2, 2)));
        const bool withB = c.addresses.contains(b);
        EXPECT_EQ(out.Read("评论区-1644114654-B1.txt"),
                  withB ? FileBytes(PageLines(1, 1, 8000000000)) : QByteArray());
        // Only the expected files exist: no stray second copy of A's file and no leftover
        // temporary file.
        EXPECT_EQ(QDir(out.Path()).entryList(QDir::Files | QDir::Hidden).size(), withB ? 2 : 1);
    }
}

// A save of A's first pass fails from a page on, until the next post comes (the disk full;
// the file read-only to a user who is not root). No line is lost: the lines that reached
// the file stay, and those whose save failed are written when A comes again, each once.
// With merging on the run's one file waits for them; here the fault lasts until A comes
// again, and the lines it kept back are written once, not once more with A.
TEST_F(CollectionRunTest, ALineWhoseSaveFailedIsWrittenWhenItComesAgain) {
    enum Fault { DiskFull, ReadOnly };
    const struct {
        const char* what;
        Fault fault;
        int fromPage;
        bool merge;
    } cases[] = {
        {"disk full from a middle page", DiskFull, 2, false},
        {"disk full on the last page", DiskFull, 3, false},
        {"read-only from a middle page", ReadOnly, 2, false},
        {"read-only on the last page", ReadOnly, 3, false},
        {"merged, disk full from a middle page", DiskFull, 2, true},
    };
    AddPostAndAnother("A", "B", 3);
    view.addresses = Address("A") + "\r\n" + Address("B") + "\r\n" + Address("A");
    const QStringList linesOfA = PageLines(1, 2) + PageLines(2, 2) + PageLines(3, 2);
    const QStringList linesOfB = PageLines(1, 1, 8000000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir out;
        view.saveDir = out.Path();
        view.merge = c.merge;
        const QString file = c.merge ? QStringLiteral("评论区-合并保存.txt")
                                     : QStringLiteral("评论区-1644114654-A.txt");
        // The faults are optional, so the hook can start one mid-run and resetting it ends the
        // fault.
        std::optional<testsupport::DiskFullAt> full;
        std::optional<testsupport::ReadOnlyToAUser> readOnly;
        bool faultReady = false;
        const QString failFrom = " 微博(1/3) 页号(" + QString::number(c.fromPage) + "/3)";
        // Without merging, the fault ends when B begins (2 of 3). With merging, it ends when A
        // comes again (3 of 3), because B writes the same file and would otherwise meet the fault
        // too.
        const QString failUntil = c.merge ? QStringLiteral(" (3/3)") : QStringLiteral(" (2/3)");
        view.onLog = [&](const QString& line) {
            // The fault starts once, as page fromPage of A's first pass begins. For DiskFull, the
            // limit is 10 bytes past the file's size at that moment.
            if (line == failFrom && !faultReady)
                faultReady = c.fault == DiskFull
                                 ? full.emplace(QFileInfo(out.File(file)).size() + 10).Ready()
                                 : readOnly.emplace(out.File(file)).Ready();
            if (line.startsWith(failUntil)) {
                full.reset();
                readOnly.reset();
            }
        };
        Run();
        // Resets again after the run, in case the end marker never came, so the temporary folder
        // can be cleaned up.
        full.reset();
        readOnly.reset();
        // Proves the fault did start; without it the checks below would pass without a failed
        // save.
        ASSERT_TRUE(faultReady);
        EXPECT_GE(view.log.count("保存文件失败：" + out.File(file)), 1);
        if (c.merge) {
            EXPECT_EQ(out.Read(file), FileBytes(linesOfA + linesOfB));
        } else {
            EXPECT_EQ(out.Read(file), FileBytes(linesOfA));
            EXPECT_EQ(out.Read("评论区-1644114654-B.txt"), FileBytes(linesOfB));
        }
        // Each user counted once, however often a line whose save failed came.
        EXPECT_EQ(view.collectedCaption, QStringLiteral("采集日志：已采集 7 条"));
    }
}

// A save folder typed another way between the two passes of a post names the same file:
// the second pass continues it.
TEST_F(CollectionRunTest, AnotherSpellingOfTheSaveFolderContinuesTheFile) {
    // Two other spellings of the same "out" folder, taken up when A comes again.
    const QString spellings[] = {QStringLiteral("out/."), QStringLiteral("/out")};
    AddPostAndAnother("A", "B", 2);
    view.addresses = Address("A") + "\r\n" + Address("B") + "\r\n" + Address("A");
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        testsupport::TempDir dir;
        view.saveDir = dir.File("out");
        view.onLog = [&](const QString& line) {
            // Switches to the other spelling as the third address, A's second pass, begins.
            if (line.startsWith(QStringLiteral(" (2/3)"))) view.saveDir = dir.File(spelling);
        };
        Run();
        EXPECT_EQ(dir.Read("out/评论区-1644114654-A.txt"),
                  FileBytes(PageLines(1, 2) + PageLines(2, 2)));
        // Two files, A's and B's: the other spelling did not make a second copy of A's file.
        EXPECT_EQ(QDir(dir.File("out")).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

// A file of an earlier run, or one this run did not write, is replaced, not continued.
TEST_F(CollectionRunTest, AFileOfAnEarlierRunIsReplaced) {
    fake.AddPost({.postCode = "R", .pages = 2, .entriesPerPage = 2});
    view.addresses = Address("R") + "\r\n" + Address("R");
    // A file from before the run holds another line. Within the run, the second pass of R
    // continues what the first wrote. The second Run replaces it again, giving the same bytes
    // rather than doubled lines.
    ASSERT_TRUE(dir.Write("评论区-1644114654-R.txt", FileBytes({"a line of an older run"})));
    const QByteArray expected = FileBytes(PageLines(1, 2) + PageLines(2, 2));
    Run();
    EXPECT_EQ(dir.Read("评论区-1644114654-R.txt"), expected);
    Run();
    EXPECT_EQ(dir.Read("评论区-1644114654-R.txt"), expected);
}

// The post code and user ID of the typed address, the post id of the show reply and the
// cursor of a comment page reach the service as one query value each, whatever they hold.
TEST_F(CollectionRunTest, OutsideValuesReachTheServiceAsOneQueryValueEach) {
    // A bare service with hand-written replies whose values hold &, = and #.
    testsupport::FakeService service;
    service.Route(kShow, [](const testsupport::RecordedRequest&) {
        return testsupport::FakeReply::Json(R"({"id":"55&x=1#h"})");
    });
    service.Route(kComments, [](const testsupport::RecordedRequest&) {
        return testsupport::FakeReply::Json(
            R"({"total_number":40,"max_id":"1&uid=999&x=#frag","data":[]})");
    });
    // The typed address has uid "12&a=b" and post code "Co#de".
    view.addresses = service.Origin() + "/12&a=b/Co#de";
    RunCollection(view, service.Origin());
    const auto show = service.RequestsTo(kShow);
    ASSERT_EQ(show.size(), 1u);
    // Each value is percent-encoded: # becomes %23, & %26 and = %3D, so no value adds or cuts a
    // query parameter.
    EXPECT_EQ(show[0].query, QStringLiteral("id=Co%23de"));
    const auto pages = service.RequestsTo(kComments);
    // total_number 40 gives 2 pages. The empty data of page 1 does not end the post, so the second
    // request carries the reply's encoded cursor.
    ASSERT_EQ(pages.size(), 2u);
    const QString head = "is_asc=0&is_reload=1&id=55%26x%3D1%23h&is_show_bulletin=0&is_mix=0";
    EXPECT_EQ(pages[0].query, head + "&count=20&uid=12%26a%3Db");
    EXPECT_EQ(pages[1].query, head + "&max_id=1%26uid%3D999%26x%3D%23frag&count=20&uid=12%26a%3Db");
}

TEST_F(CollectionRunTest, LengthFiltersAndDefaultTemplateOnRealEntries) {
    fake.AddPost({.postCode = "F", .pages = 1, .entriesPerPage = 3});
    view.addresses = Address("F");
    // A template with date, time, nickname, ID and comment fields, filled from the fake's entries.
    view.lineTemplate = QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#");
    view.minLength = QStringLiteral("5");
    Run();
    // Entry 0 "才本科吗" is too short; entry 2 is measured after its emoticon tags go.
    EXPECT_EQ(
        dir.Read("评论区-1644114654-F.txt"),
        FileBytes(
            {"[2024/06/14 21:48:20] @用户1_1(7000000101) : "
             "秒杀太多我们伪本科玩家了长的也好看🥹",
             "[2024/06/14 22:36:58] @用户1_2(7000000102) : 你是觉得全球数学本科只有11个人？"}));
}

TEST_F(CollectionRunTest, EmptySaveDirectoryMeansTheProgramFolder) {
    testsupport::TempDir programDir;
    // The program folder is redirected to a temporary one for this run. With empty save directory
    // text, the run writes there and logs the full path it used.
    SetProgramFolderForTesting(programDir.Path());
    fake.AddPost({.postCode = "E", .pages = 1, .entriesPerPage = 1});
    view.addresses = Address("E");
    view.saveDir.clear();
    Run();
    // Restored right after the run, so later tests use the real program folder.
    SetProgramFolderForTesting(QString());
    EXPECT_EQ(programDir.Read("评论区-1644114654-E.txt"), FileBytes(PageLines(1, 1)));
    EXPECT_TRUE(
        view.log.contains("保存目录为空，已保存到：" + programDir.File("评论区-1644114654-E.txt")));
}

TEST_F(CollectionRunTest, FailedWriteIsLoggedAndRetriedOnTheNextPage) {
    fake.AddPost({.postCode = "W", .pages = 2, .entriesPerPage = 1});
    view.addresses = Address("W");
    view.saveDir = dir.File("blocked");
    // A plain file where the save folder should be makes the first save fail.
    ASSERT_TRUE(dir.Write("blocked", "a file where the folder should be"));
    view.onLog = [&](const QString& line) {
        // On the first failure the blocking file is removed, so the next page's save can create
        // the folder. The file then holds page 1 too, showing that the failed lines were kept and
        // written with the next page.
        if (line.startsWith(QStringLiteral("保存文件失败："))) QFile::remove(dir.File("blocked"));
    };
    Run();
    // The failure is logged exactly once, for the page whose save failed.
    EXPECT_EQ(view.log.count("保存文件失败：" + dir.File("blocked/评论区-1644114654-W.txt")), 1);
    EXPECT_EQ(dir.Read("blocked/评论区-1644114654-W.txt"),
              FileBytes(PageLines(1, 1) + PageLines(2, 1)));
}

TEST_F(CollectionRunTest, StartOfARunHarvestsLogsInAndHandlesAnEmptyList) {
    view.loginVisible = true;
    // Only whitespace lines: no address, so the run sends no request.
    view.addresses = QStringLiteral(" \r\n\t\r\n");
    view.log << "old line";
    Run();
    EXPECT_EQ(view.harvests, 1);
    EXPECT_EQ(view.cookie, QStringLiteral("SUB=harvested"));
    // A run clears the log at its start, dropping the line left from before.
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_EQ(view.captions, (QStringList{"停止采集", "开始采集"}));
    EXPECT_TRUE(fake.Requests().empty());

    // With the login window hidden, an empty cookie and caption 登录微博, the run calls RunLogin once.
    view.loginVisible = false;
    view.cookie.clear();
    view.loginCaption = QStringLiteral("登录微博");
    Run();
    EXPECT_EQ(view.logins, 1);
}

} // namespace

TEST_F(CollectionRunTest, StopDuringAStalledFetchEndsTheRunAtOnce) {
    fake.AddPost({.postCode = "T", .pages = 3, .entriesPerPage = 1});
    view.addresses = Address("T");
    // From page 2 on the service keeps the reply back far beyond any test's patience.
    view.onLog = [&](const QString& line) {
        // Once page 1 is in, the service holds back every later reply for two minutes.
        if (line == PageLines(1, 1).first()) fake.Service().SetLatency(120000);
    };
    std::chrono::steady_clock::time_point stoppedAt{};
    QTimer stopper;
    // Polls every 10 ms. Once the second comment query has reached the service, it presses stop
    // exactly once; a non-zero stoppedAt marks the press as made.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (fake.QueriesTo(kComments).size() < 2 || stoppedAt.time_since_epoch().count()) return;
        stoppedAt = std::chrono::steady_clock::now();
        RunCollection(view, fake.Origin()); // the second press: a stop request
    });
    stopper.start(10);
    Run();
    const auto unwound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - stoppedAt);
    fake.Service().SetLatency(0);
    ASSERT_NE(stoppedAt.time_since_epoch().count(), 0);
    EXPECT_LT(unwound.count(), 2000); // not the 60 s time-out, and no second attempt
    EXPECT_EQ(fake.QueriesTo(kComments).size(), 2);
    EXPECT_EQ(view.caption, QStringLiteral("开始采集"));
    // The page being fetched is dropped; what was written stays.
    EXPECT_EQ(dir.Read("评论区-1644114654-T.txt"), FileBytes(PageLines(1, 1)));
    // A fetch dropped by a stop is not logged as a network failure.
    EXPECT_FALSE(view.log.filter(QStringLiteral("网络请求失败")).size());
}

TEST_F(CollectionRunTest, FailedTransfersAreNamedBeforeTheRunsOwnLines) {
    QString dead;
    {
        // The service is built and destroyed in this block, leaving an origin where nothing
        // listens, so the connection is refused.
        testsupport::FakeService gone;
        dead = gone.Origin();
    }
    view.addresses = dead + QStringLiteral("/1644114654/X");
    RunCollection(view, dead);
    const qsizetype failed = view.log.indexOf(QStringLiteral("获取采集ID失败"));
    ASSERT_GE(failed, 1) << view.log.join('\n').toStdString();
    // The transfer's own failure line comes directly before the run's failed id lookup.
    EXPECT_EQ(view.log[failed - 1], QStringLiteral("网络请求失败：连接被拒绝"));
}
