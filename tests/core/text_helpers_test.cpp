/*
 * Tests the core text, path, URL, file-listing and desktop helpers by feeding fixed inputs and
 * checking exact results. The file-name tests use RawTempDir to create names that are not valid
 * UTF-8, and check that DecodeFileName and EncodeFileName carry those bytes through listing and
 * opening. The desktop-facing helpers run against FakeDesktop, which DesktopTest installs as the
 * platform services, while a message-box observer records every box that would have been shown.
 * The services, observer, title hint window, saved title and tick clock hook are put back by the
 * tests that change them, so later tests see them unset.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text_helpers.h"
#include "framework/base/clock.h"
#include "framework/base/platform_services.h"
#include "framework/base/random.h"
#include "support/temp_dir.h"

namespace {

// The expected texts put every stamp into +0800: 23:00 at -0500 is 04:00 UTC, which is 12:00 the
// next day at +0800. Any stamp that cannot be read in full gives an empty text instead of a
// guessed date or the current time.
TEST(TextHelpers, ParseEnglishDateTime) {
    struct Case {
        const char* stamp;
        const char* text;
    } cases[] = {
        {"Wed Jan 01 12:00:00 +0800 2020", "2020/01/01 12:00:00"},
        {"Wed Jan 01 23:00:00 -0500 2020", "2020/01/02 12:00:00"},
        {"Tue Sep 05 23:30:00 +0000 2023", "2023/09/06 07:30:00"},
        {"Thu Feb 01 2024 10:00:00 GMT+0800 (China Standard Time)", "2024/02/01 10:00:00"},
        {"Fri Sep 01 10:00:00 +0800 2023", "2023/09/01 10:00:00"},
        {"Fri SEPT 01 10:00:00 +0800 2023", "2023/09/01 10:00:00"},
        {"Sun Dec 31 20:00:00 +0000 2023", "2024/01/01 04:00:00"}, // across the year
        {"Thu Feb 29 23:59:59 +0800 2024", "2024/02/29 23:59:59"},
        {"  Wed   Jan 01 12:00:00 +0800   2020 ", "2020/01/01 12:00:00"}, // extra blanks
        {"Mon Jan 01 12:00:00", ""},                                      // four fields
        {"Wed Foo 01 12:00:00 +0800 2020", ""}, // unknown month: no made-up date
        {"Wed Jan 01 12:00:00 +0800 abcd", ""}, // year not a number: not "now"
        {"Wed Jan 01 25:00:00 +0800 2020", ""}, // no such hour
        {"Wed Jan 01 12:00 +0800 2020", ""},    // no seconds
        {"Sat Dec 30 00:00:00 +0800 1899", ""}, // before the lowest date
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseEnglishDateTime(QString::fromUtf8(c.stamp)), QString::fromUtf8(c.text))
            << c.stamp;
}

TEST(TextHelpers, MonthToNumber) {
    EXPECT_EQ(MonthToNumber(QStringLiteral("jan")), QStringLiteral("01"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("MAY")), QStringLiteral("05"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("Sep")), QStringLiteral("09"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("sept")), QStringLiteral("09"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("Dec")), QStringLiteral("12"));
    // Only three-letter names and "sept" are known, in any case; a full name or an empty text
    // gives "00".
    EXPECT_EQ(MonthToNumber(QStringLiteral("january")), QStringLiteral("00"));
    EXPECT_EQ(MonthToNumber(QString()), QStringLiteral("00"));
}

TEST(TextHelpers, TrimAllBlanksAndTextToBool) {
    QString t = QStringLiteral("\u3000\u00a0 \tx y\u00a0\r\n");
    TrimAllBlanks(t);
    EXPECT_EQ(t, QStringLiteral("x y"));
    // The trimmed text is also returned, and a text of blanks only becomes empty.
    EXPECT_EQ(TrimAllBlanks(QStringLiteral(" \u00a0\u3000")), QString());

    // TextToBool trims with the framework's blanks, which take U+3000 but not U+00A0, unlike
    // TrimAllBlanks above.
    EXPECT_TRUE(TextToBool(QStringLiteral("  TRUE \u3000")));
    EXPECT_TRUE(TextToBool(QStringLiteral("真")));
    EXPECT_TRUE(TextToBool(QStringLiteral("1")));
    // Only "true" in any case, "真" and "1" count, so similar words and "11" are false.
    for (const char* no : {"是", "假", "false", "0", "", "yes", "11"})
        EXPECT_FALSE(TextToBool(QString::fromUtf8(no))) << no;
    // The framework trim keeps U+00A0.
    EXPECT_FALSE(TextToBool(QStringLiteral("\u00a0true")));
}

// Each case gives the result under both blank rules. The sign must touch the digits ("- 3" is 0),
// text after the digits is ignored ("+7px" is 7), and values past the 32-bit range stick at
// INT32_MAX or INT32_MIN.
TEST(TextHelpers, ReadLeadingInt) {
    struct Case {
        const char16_t* text;
        int32_t framework, cLibrary;
    };
    const Case cases[] = {
        {u"", 0, 0},
        {u"全部", 0, 0},
        {u"x5", 0, 0},
        {u"42", 42, 42},
        {u"+7px", 7, 7},
        {u"-3", -3, -3},
        {u"- 3", 0, 0},
        {u"12 34", 12, 12},
        {u" \t\r\n12", 12, 12},
        // Only the framework's blanks take in other control codes and U+3000.
        {u"\u3000 9", 9, 0},
        {u"\x01"
         u"9",
         9, 0},
        {u"\u00a09", 0, 0},
        {u"2147483647", INT32_MAX, INT32_MAX},
        {u"2147483648", INT32_MAX, INT32_MAX},
        {u"-2147483648", INT32_MIN, INT32_MIN},
        {u"-99999999999999999999", INT32_MIN, INT32_MIN},
        {u"00000000000000000000012", 12, 12},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ReadLeadingInt(text), c.framework) << text.toStdString();
        EXPECT_EQ(ReadLeadingInt(text, LeadingBlanks::CLibrary), c.cLibrary) << text.toStdString();
    }
    // A view into a longer text reads only its own part.
    const QString whole = QStringLiteral("[15]");
    // The view is "1" out of "[15]", so reading 1 and not 15 shows the digits after the view's end
    // are not taken.
    EXPECT_EQ(ReadLeadingInt(QStringView(whole).mid(1, 1)), 1);
}

TEST(TextHelpers, SmallHelpers) {
    // An empty text gives 32, the code of a space; otherwise the UTF-16 code of the first
    // character.
    EXPECT_EQ(FirstCharOrSpace(QString()), 32);
    EXPECT_EQ(FirstCharOrSpace(QStringLiteral("中a")), 0x4E2D);

    QString s = QStringLiteral("abc");
    StripTwoCharPrefix(s, QStringLiteral("ab"));
    EXPECT_EQ(s, QStringLiteral("c"));
    s = QStringLiteral("xbc");
    StripTwoCharPrefix(s, QStringLiteral("ab"));
    EXPECT_EQ(s, QStringLiteral("xbc"));
    // With an empty prefix, two characters go whatever they are: "xbc" becomes "c", and then "c"
    // becomes empty.
    StripTwoCharPrefix(s, QString());
    EXPECT_EQ(s, QStringLiteral("c"));
    StripTwoCharPrefix(s, QString());
    EXPECT_EQ(s, QString());

    // The index is that of the "-" in "->"; a lone "-" at the end is not a mark.
    EXPECT_EQ(FindArrowMark(QStringLiteral("a-b->c")), 3);
    EXPECT_EQ(FindArrowMark(QStringLiteral("a-")), -1);

    const QByteArray four("abcd");
    // A length past the end is cut at the end; a start at or past the size, or a negative start or
    // length, gives empty bytes.
    EXPECT_EQ(SubBytes(four, 3, 10), QByteArray("d"));
    EXPECT_EQ(SubBytes(four, 4, 1), QByteArray());
    EXPECT_EQ(SubBytes(four, -1, 2), QByteArray());
    EXPECT_EQ(SubBytes(four, 1, -1), QByteArray());
    EXPECT_EQ(SubBytes(four, 1, 2), QByteArray("bc"));
}

TEST(TextHelpers, PathPieces) {
    const QString p = QStringLiteral("/a/b.txt");
    EXPECT_EQ(PathFolder(p), QStringLiteral("/a"));
    EXPECT_EQ(PathFileName(p), QStringLiteral("b.txt"));
    EXPECT_EQ(PathFileStem(p), QStringLiteral("b"));
    EXPECT_EQ(PathFileStem(QStringLiteral("/a/b")), QStringLiteral("b"));
    // Only the last dot starts the extension.
    EXPECT_EQ(PathFileStem(QStringLiteral("/a/b.tar.gz")), QStringLiteral("b.tar"));
    EXPECT_EQ(PathFolder(QStringLiteral("name")), QString());
    EXPECT_EQ(PathFileName(QStringLiteral("name")), QStringLiteral("name"));
    EXPECT_EQ(PathFolder(QStringLiteral("https://h/x/y"), 1), QStringLiteral("https://h/x"));

    // The separator these add and remove is "/", and an empty path becomes "/" itself.
    EXPECT_EQ(EnsureTrailingBackslash(QString()), QStringLiteral("/"));
    EXPECT_EQ(EnsureTrailingBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(EnsureTrailingBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("/a/")), QStringLiteral("/a"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("/a")), QStringLiteral("/a"));
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("https://h")), QStringLiteral("https://h/"));
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("https://h/")), QStringLiteral("https://h/"));

    // Without the flag only the host is returned; with 1 the scheme is kept, and a text with no
    // scheme still yields its host.
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("https://h.com/x/y")), QStringLiteral("h.com"));
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("https://h.com/x/y"), 1), QStringLiteral("https://h.com"));
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("h.com/x"), 1), QStringLiteral("h.com"));
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("https://h.com"), 1), QStringLiteral("https://h.com"));
}

TEST(TextHelpers, ResolveUrl) {
    // A protocol-relative "//" link gets "https:" even though the base uses "s:". Links starting
    // with "/" keep the base's scheme and host. "../" climbs one level at most, fragments are
    // dropped, and blanks such as U+3000 are trimmed.
    const QString base = QStringLiteral("s://h/x/y.html");
    struct Case {
        const char* rel;
        const char* out;
    } cases[] = {
        {"//c/a.js", "https://c/a.js"}, {"/b", "s://h/b"},
        {"./c", "s://h/x/c"},           {"../d", "s://h/d"},
        {"../../d", "s://h/d"}, // climbs one level only
        {"e#f", "s://h/x/e"},           {"t://o/p", "t://o/p"},
        {"  g \u3000", "s://h/x/g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveUrl(base, QString::fromUtf8(c.rel)), QString::fromUtf8(c.out)) << c.rel;
    // One level up lands on the site root when the base is shallow.
    EXPECT_EQ(ResolveUrl(QStringLiteral("s://h/y.html"), QStringLiteral("../d")),
              QStringLiteral("s://h/d"));
}

TEST(TextHelpers, FindFilesMultiAndSubfolders) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write(QStringLiteral("a.txt"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral("B.TXT"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral("c.log"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral("noext"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral(".hidden.txt"), "1"));
    const QString folder = RemoveTrailingBackslash(dir.Path());

    QStringList out{QStringLiteral("stale")};
    // Patterns are split at "|" and the blanks around them are dropped. The "stale" entry is gone,
    // so the list is refilled rather than appended to, and ".hidden.txt" is not listed.
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("*.txt | *.TXT"), out, false), 2);
    out.sort();
    EXPECT_EQ(out,
              (QStringList{dir.File(QStringLiteral("B.TXT")), dir.File(QStringLiteral("a.txt"))}));

    // Four of the five files: "*.*" also takes "noext", while the hidden file stays out.
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("*.*"), out, false), 4); // dotless too
    // Empty patterns between and after the separators add nothing, and "?" stands for one
    // character.
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("?.log||"), out, false), 1);
    // An empty folder name gives 0 and still empties the list.
    EXPECT_EQ(FindFilesMulti(QString(), QStringLiteral("*"), out, false), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(FindFilesMulti(folder + QStringLiteral("/missing"), QStringLiteral("*"), out, false),
              0);

    EXPECT_FALSE(FolderHasSubfolders(folder));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral(".git"))));
    EXPECT_FALSE(FolderHasSubfolders(folder)); // hidden folders do not count
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("sub"))));
    EXPECT_TRUE(FolderHasSubfolders(folder));
    // dir.Path() ends with "/", and FolderHasFiles takes it in that form.
    EXPECT_EQ(FolderHasFiles(dir.Path()), 1);
    // With the folder flag, only the visible folder "sub" is listed: not the files and not ".git".
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("*"), out, true), 1);
    EXPECT_EQ(out, QStringList{dir.File(QStringLiteral("sub"))});
    EXPECT_FALSE(FolderHasSubfolders(folder + QStringLiteral("/missing")));
}

TEST(TextHelpers, ListLogicalDrivesStartsAtRootAndEndsEmpty) {
    // The list starts at "/" and ends with one empty entry. Every entry before that ends with "/",
    // exists, and lies outside /proc.
    const QStringList drives = ListLogicalDrives();
    ASSERT_GE(drives.size(), 2);
    EXPECT_EQ(drives.first(), QStringLiteral("/"));
    EXPECT_TRUE(drives.last().isEmpty());
    for (qsizetype i = 0; i + 1 < drives.size(); ++i) {
        EXPECT_TRUE(drives[i].endsWith(QLatin1Char('/')));
        EXPECT_TRUE(QDir(drives[i]).exists()) << drives[i].toStdString();
        EXPECT_FALSE(drives[i].startsWith(QLatin1String("/proc/")));
    }
}

// A temporary folder that may hold names Qt cannot spell; emptied by the bytes of the names.
class RawTempDir : public testsupport::TempDir {
public:
    // FTW_DEPTH removes each folder's content before the folder, and FTW_PHYS removes links
    // instead of following them. nftw keeps at most 16 descriptors open. The names go through as
    // bytes, so entries with invalid UTF-8 are removed as well.
    ~RawTempDir() {
        ::nftw(
            EncodeFileName(Path()).constData(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    // Path() ends with "/", so the relative bytes join it directly; fails if the entry already
    // exists.
    bool MakeFolder(const QByteArray& relative) const {
        return ::mkdir((EncodeFileName(Path()) + relative).constData(), 0700) == 0;
    }
    bool WriteRaw(const QByteArray& relative, const QByteArray& bytes) const {
        // O_EXCL makes this fail on an existing name instead of overwriting it, and the file is
        // created owner-only.
        const int fd = ::open((EncodeFileName(Path()) + relative).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // A short write counts as failure; the descriptor is closed on both paths.
        const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        return ok;
    }
};

// What the file a listed path names holds, opened by the path's bytes.
QByteArray ContentOf(const QString& path) {
    QFile f;
    // The path is opened by its encoded bytes and handed to QFile, which closes the descriptor
    // when it is done. "(none)" marks a path that would not open.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return "(none)";
    return f.readAll();
}

TEST(TextHelpers, ListedNamesThatAreNotUtf8NameTheirOwnEntry) {
    // "x\xFF.txt" and its look-alike "x\xEF\xBF\xBD.txt" (a real U+FFFD) side by side: each
    // listed path must open its own file, and a folder listed so must list its own content.
    RawTempDir dir;
    ASSERT_TRUE(dir.WriteRaw("x\xFF.txt", "stray byte"));
    ASSERT_TRUE(dir.WriteRaw("x\xEF\xBF\xBD.txt", "look-alike"));
    ASSERT_TRUE(dir.MakeFolder("d\xFE"));
    ASSERT_TRUE(dir.MakeFolder("d\xFE/sub\x80"));
    ASSERT_TRUE(dir.WriteRaw("d\xFE/in.txt", "inner"));
    const QByteArray base = EncodeFileName(dir.Path());

    QStringList out;
    // Only the two top-level .txt files are found; "d\xFE/in.txt" is not, because the search does
    // not descend.
    ASSERT_EQ(FindFilesMulti(dir.Path(), QStringLiteral("*.txt"), out, false), 2);
    // Keyed by path bytes, so each listed path must encode back to its own name and open its own
    // file. A path that came back as the look-alike would open "look-alike" twice and leave the
    // map unequal.
    QMap<QByteArray, QByteArray> opened;
    for (const QString& path : out)
        opened.insert(EncodeFileName(path), ContentOf(path));
    EXPECT_EQ(opened, (QMap<QByteArray, QByteArray>{{base + "x\xFF.txt", "stray byte"},
                                                    {base + "x\xEF\xBF\xBD.txt", "look-alike"}}));

    // With the folder flag, the one folder comes back, and its path must be usable for the next
    // listings.
    ASSERT_EQ(FindFilesMulti(dir.Path(), QStringLiteral("*"), out, true), 1);
    EXPECT_EQ(EncodeFileName(out[0]), base + "d\xFE");
    const QString folder = out[0];
    ASSERT_EQ(FindFilesMulti(folder, QStringLiteral("*.txt"), out, false), 1);
    EXPECT_EQ(ContentOf(out[0]), "inner");
    ASSERT_EQ(FindFilesMulti(folder, QStringLiteral("*"), out, true), 1);
    EXPECT_EQ(EncodeFileName(out[0]), base + "d\xFE/sub\x80");
    EXPECT_TRUE(FolderHasSubfolders(folder));
    EXPECT_FALSE(FolderHasSubfolders(out[0]));
}

TEST(TextHelpers, SeedRandomFromClockMarksSeeded) {
    // The flag is cleared first, so the test sees SeedRandomFromClock set it rather than an
    // earlier test.
    RandomSeeded() = false;
    SeedRandomFromClock();
    EXPECT_TRUE(RandomSeeded());
}

// Records what the helpers ask of the desktop.
class FakeDesktop : public PlatformServices {
public:
    // Records every target, in call order, and answers with openSucceeds.
    bool ShellOpen(const QString& target) override {
        opened << target;
        return openSucceeds;
    }
    // One title is shared by all window pointers, so the title tests can read back what the
    // helpers wrote.
    QString WindowTitle(void*) override { return title; }
    void SetWindowTitle(void*, const QString& t) override { title = t; }
    QStringList opened;
    bool openSucceeds = true;
    QString title;
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is kept before ownership moves into the services. It stays valid until
        // TearDown swaps the previous services back in.
        auto fake = std::make_unique<FakeDesktop>();
        desk = fake.get();
        previous = SetPlatformServices(std::move(fake));
        SetMessageBoxObserver([this](const ShownMessageBox& b) { boxes.push_back(b); });
    }
    void TearDown() override {
        // The observer captures this, so it is removed before the fixture goes. Clearing the hint
        // window and saved title keeps title state from reaching the next test.
        SetMessageBoxObserver(nullptr);
        SetPlatformServices(std::move(previous));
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
    // A failed open returns 0, shows one box and leaves the address on the clipboard.
    EXPECT_EQ(OpenUrl(QStringLiteral("https://weibo.com/x")), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("信息:"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("打开失败：https://weibo.com/x\r\n\r\n已将该地址复制，请手动到"
                             "浏览器粘贴打开！"));
    EXPECT_EQ(desk->ClipboardText(), QStringLiteral("https://weibo.com/x"));

    EXPECT_EQ(OpenUrl(QStringLiteral("/no/such/file")), 0);
    ASSERT_EQ(boxes.size(), 2u);
    // A local path gets the message with a different ending than a web address does.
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
    // Every occurrence of the placeholder is replaced, not only the first.
    SetTitleVersion(&window);
    EXPECT_EQ(desk->title, QStringLiteral("采集 2.11.0.0 / 2.11.0.0"));
    EXPECT_EQ(GetWindowTextAll(&window), desk->title);

    ShowCountdownTitle(QStringLiteral("hint"), QStringLiteral("3"));
    ASSERT_EQ(boxes.size(), 1u); // no hint window yet
    EXPECT_EQ(boxes[0].text, QStringLiteral("还没有设置主窗口指针，无法设置标题提示"));

    TitleHintWindow = &window;
    desk->title = QStringLiteral("Main");
    // The second call still gives "Main - 读取中" rather than stacking on the changed title. So the
    // title is built from the saved main title, which TearDown clears.
    ShowCountdownTitle(QStringLiteral("读取中"), QStringLiteral("3"));
    EXPECT_EQ(desk->title, QStringLiteral("Main - 等待 3 秒后，读取中"));
    ShowCountdownTitle(QStringLiteral("读取中"), QStringLiteral("0"));
    EXPECT_EQ(desk->title, QStringLiteral("Main - 读取中"));
    // Empty texts put the saved main title back.
    ShowCountdownTitle(QString(), QString());
    EXPECT_EQ(desk->title, QStringLiteral("Main"));
}

TEST(TextHelpers, FileNamesThatAreNotUtf8KeepTheirBytes) {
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
    // A stray byte must not decode to the same text as a real U+FFFD, or two files would share one
    // name.
    EXPECT_NE(DecodeFileName("x\xFF"), DecodeFileName("x\xEF\xBF\xBD"));
    EXPECT_EQ(DecodeFileName("plain \xE4\xB8\xAD"), QStringLiteral("plain 中"));
}

TEST(TextHelpers, WaitPumpingStopsOnFlagOrTime) {
    uint64_t now = 0;
    // Each read of the clock moves it 5 ticks on, so time passes only as fast as WaitPumping looks
    // at it, and the test never really sleeps.
    SetTickClockHook([&] { return now += 5; });
    int32_t flag = 0;
    // A zero wait returns at once with 0 elapsed, even with the flag clear.
    EXPECT_EQ(WaitPumping(flag, 0), 0u);
    EXPECT_GE(WaitPumping(flag, 40), 40u);
    flag = 1;
    EXPECT_LT(WaitPumping(flag, 100000), 100u);
    // The flag set from a handler run by the pump ends the wait.
    std::atomic<int32_t> stop{0};
    int polls = 0;
    // The predicate is asked until it first returns true, the fourth call here, and not again
    // after that.
    EXPECT_LT(WaitPumping([&] { return ++polls > 3 || stop.load() != 0; }, 100000), 1000u);
    EXPECT_EQ(polls, 4);
    SetTickClockHook(nullptr);
}

} // namespace
