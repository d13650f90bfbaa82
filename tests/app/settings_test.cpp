/*
 * Drives the main window through the AppTest fixture to check how the settings file, the address
 * list's value file and the cookie file are saved at close, read back at the next start, and
 * reported when one is unreadable, is no plain file, or cannot be written. Each test prepares
 * widgets or files, loads a config, opens the window and closes it, then checks both the bytes on
 * disk and the message boxes BoxRecorder caught. Faults come from SetWriteFaultForTesting, odd
 * directory entries, file modes and an unprivileged user. The pipe watchdogs make any read that
 * would block on a FIFO show up as a failure.
 */
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <string_view>
#include <sys/stat.h>

#include "app_fixture.h"
#include "core/charset.h"
#include "core/text_files.h"
#include "support/odd_entries.h"
#include "support/unprivileged.h"

using apptest::AppTest;
using testsupport::IdOf;
using testsupport::OddEntry;
using testsupport::PipeWatchdog;

namespace {
// Prepends the two bytes FF FE, the UTF-16 little-endian byte order mark, to the encoded text.
// This is the form expected of a rewritten cookie file, while the value file is compared with bare
// TextToUtf16Bytes and has no mark.
QByteArray Utf16WithMark(const QString& text) {
    return QByteArray("\xFF\xFE", 2) + TextToUtf16Bytes(text);
}
// Records the message boxes shown while it lives.
struct BoxRecorder {
    // The observer is a single global hook. Creating a recorder replaces any earlier one, and
    // destroying any recorder clears the hook, so only one should be alive at a time.
    BoxRecorder() {
        // The lambda captures this, so the recorder has to stay where it was built for as long as
        // the hook is installed.
        SetMessageBoxObserver([this](const ShownMessageBox& box) { boxes.append(box); });
    }
    ~BoxRecorder() { SetMessageBoxObserver(nullptr); }
    QList<ShownMessageBox> boxes;
};

const QString kConfigName = QStringLiteral("软件配置.ini");
// The address list is stored in its own value file under the "ini" folder, named after its section
// and key, and not inside the settings file.
const QString kListFile = QStringLiteral("ini/[主界面.采集设置]Velmar超级编辑框微博地址");

// unlink removes a file, a pipe or a link itself, never a link's target. It fails on a folder, and
// only then is removeRecursively tried. This lets the loop over odd entries clear whatever kind
// was made before the next one.
bool RemoveEntry(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 || QDir(path).removeRecursively();
}
} // namespace

// Round trip: the values are set, the close saves them, and a new LoadConfig plus Open must show
// every one unchanged.
TEST_F(AppTest, SettingsAndTheAddressListSurviveACloseAndANewStart) {
    const QString list = QStringLiteral("https://weibo.com/1/A\r\nhttps://weibo.com/2/B");
    {
        rg_ZhuChuangKouLei& w = Open();
        w.CommentAreaRadio.SetChecked(false);
        w.LikeAreaRadio.SetChecked(true);
        w.PageIntervalEdit.SetText(QStringLiteral("0.5"));
        w.PageCountEdit.SetText(QStringLiteral("3"));
        w.MinLengthEdit.SetText(QStringLiteral("2"));
        w.MaxLengthEdit.SetText(QStringLiteral("90"));
        w.UrlListBox.SetText(list);
        w.TemplateEdit.SetText(QStringLiteral("#昵称#=#ID#"));
        w.SaveDirEdit.SetText(dir.Path());
        w.MergeSaveCheckBox.f.Checked = 1;
        CloseWindow();
    }
    const QByteArray ini = dir.Read(QStringLiteral("软件配置.ini"));
    // The settings file is UTF-16 with its byte order mark. Bytes after the first two decode to
    // lines ending in CR LF.
    ASSERT_TRUE(ini.startsWith("\xFF\xFE"));
    const QString text = Utf16BytesToText(ini.mid(2));
    EXPECT_TRUE(text.contains(QStringLiteral("单选框点赞区=真\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Velmar选中框合并保存=真\r\n")));
    // The address list lives in its value file only.
    EXPECT_FALSE(text.contains(QStringLiteral("微博地址")));
    EXPECT_EQ(dir.Read(QStringLiteral("ini/[主界面.采集设置]Velmar超级编辑框微博地址")),
              TextToUtf16Bytes(list));

    LoadConfig(); // a new start
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_FALSE(w.CommentAreaRadio.IsChecked());
    // RepostAreaRadio was never touched, and it reads back unselected alongside the selected like
    // area.
    EXPECT_FALSE(w.RepostAreaRadio.IsChecked());
    EXPECT_TRUE(w.LikeAreaRadio.IsChecked());
    EXPECT_EQ(w.PageIntervalEdit.Text(), QStringLiteral("0.5"));
    EXPECT_EQ(w.PageCountEdit.Text(), QStringLiteral("3"));
    EXPECT_EQ(w.MinLengthEdit.Text(), QStringLiteral("2"));
    EXPECT_EQ(w.MaxLengthEdit.Text(), QStringLiteral("90"));
    EXPECT_EQ(w.UrlListBox.Text(), list);
    EXPECT_EQ(w.TemplateEdit.Text(), QStringLiteral("#昵称#=#ID#"));
    EXPECT_EQ(w.SaveDirEdit.Text(), dir.Path());
    EXPECT_EQ(w.MergeSaveCheckBox.f.Checked, 1);
    // The like area disables both length edits from the start.
    EXPECT_FALSE(w.MinLengthEdit.IsEnabled());
    EXPECT_FALSE(w.MaxLengthEdit.IsEnabled());
    // Checked through both the wrapper and the underlying Qt widget, so the wrapper state and the
    // real widget agree.
    EXPECT_FALSE(w.MinLengthEdit.Widget()->isEnabled());
}

// A line edit takes NUL and lone surrogates from the clipboard. Such a template is saved
// without them, and the next start reads every setting back, with nothing set aside.
TEST_F(AppTest, ATemplatePastedWithAnyCharactersCostsNoOtherSetting) {
    using namespace std::literals;
    // Builds a QString straight from UTF-16 units, so NUL and unpaired surrogates reach the line
    // edit as they are. QStringLiteral or a UTF-8 decode would not carry them.
    const auto u = [](std::u16string_view units) {
        return QString::fromUtf16(units.data(), qsizetype(units.size()));
    };
    // Unit by unit, NUL is dropped, D800 (followed by '|') is dropped, DC80 stays, DC00 is dropped
    // and DBFF (followed by '=') is dropped, which gives the kept string on the next line.
    const QString pasted = u(u"#昵称#\0\xD800|\xDC80\xDC00|\xDBFF=[x];\r\n"sv);
    const QString kept = u(u"#昵称#|\xDC80|=[x];\r\n"sv);
    const QString list = QStringLiteral("https://weibo.com/1/A");
    {
        rg_ZhuChuangKouLei& w = Open();
        w.LikeAreaRadio.SetChecked(true);
        w.PageCountEdit.SetText(QStringLiteral("3"));
        w.SaveDirEdit.SetText(dir.Path());
        w.UrlListBox.SetText(list);
        w.MergeSaveCheckBox.f.Checked = 1;
        auto* line = qobject_cast<QLineEdit*>(w.TemplateEdit.Widget());
        ASSERT_NE(line, nullptr);
        line->clear();
        QGuiApplication::clipboard()->setText(pasted);
        line->paste();
        // Compared as bytes so every pasted unit, NUL and surrogates included, is proven to be in
        // the edit before the close saves it.
        ASSERT_EQ(TextToUtf16Bytes(w.TemplateEdit.Text()), TextToUtf16Bytes(pasted));
        CloseWindow();
    }
    LoadConfig();
    // The saved file must load cleanly: no unreadable flag, no box, and no kept-aside copy at the
    // end.
    EXPECT_FALSE(GlobalConfig.LoadedUnreadable);
    BoxRecorder recorder;
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_TRUE(recorder.boxes.isEmpty());
    // toHex with a space separator prints a mismatch as spaced unit bytes, which shows exactly
    // which surrogate differs.
    EXPECT_EQ(TextToUtf16Bytes(w.TemplateEdit.Text()).toHex(' '),
              TextToUtf16Bytes(kept).toHex(' '));
    EXPECT_TRUE(w.LikeAreaRadio.IsChecked());
    EXPECT_EQ(w.PageCountEdit.Text(), QStringLiteral("3"));
    EXPECT_EQ(w.SaveDirEdit.Text(), dir.Path());
    EXPECT_EQ(w.UrlListBox.Text(), list);
    EXPECT_EQ(w.MergeSaveCheckBox.f.Checked, 1);
    EXPECT_FALSE(dir.Exists(QStringLiteral("软件配置.ini.无法读取")));
}

// Stored values are applied as they are. Two selected radios both load selected, with no rule at
// load that only one may be set.
TEST_F(AppTest, TwoStoredSelectedAreasBothLoadSelected) {
    // The section is set before SetBool so the keys land in the same section the window reads.
    GlobalConfig.CurrentSection = QStringLiteral("主界面.采集设置");
    GlobalConfig.SetBool(QStringLiteral("单选框评论区"), true);
    GlobalConfig.SetBool(QStringLiteral("单选框转发区"), true);
    GlobalConfig.SetBool(QStringLiteral("单选框点赞区"), false);
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_TRUE(w.CommentAreaRadio.IsChecked());
    EXPECT_TRUE(w.RepostAreaRadio.IsChecked());
    EXPECT_FALSE(w.LikeAreaRadio.IsChecked());
}

// A cookie file written as plain UTF-8 is accepted at the start. Saving then rewrites it as UTF-16
// with a mark.
TEST_F(AppTest, AUtf8CookieFileIsReadAndRewrittenAsUtf16OwnerOnly) {
    const QString cookies = QStringLiteral("SUB=secret-value; SUBP=xyz; 名=值");
    ASSERT_TRUE(dir.Write(QStringLiteral("Cookies.txt"), cookies.toUtf8()));
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_EQ(w.CookieText, cookies);
    EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("已登录微博"));
    const QString tip = w.LoginButton.GetTooltip();
    EXPECT_EQ(tip,
              QStringLiteral("已登录的Cookies（点击可以再次重新登录）：SUB=***; SUBP=***; 名=***"));
    EXPECT_FALSE(tip.contains(QStringLiteral("secret")));

    w.SaveCookies();
    EXPECT_EQ(dir.Read(QStringLiteral("Cookies.txt")), Utf16WithMark(cookies));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.File(QStringLiteral("Cookies.txt"))).constData(), &st),
              0);
    // Masking with 0777 keeps only the permission bits. Owner read and write only is 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AppTest, LoginTooltipShowsAtMostOneHundredCharactersAfterItsPrefix) {
    // Each piece before i=10 is 14 characters ("name0=value0; "), and later ones are 16. After i=9
    // the text is 140 characters, and after i=16 it is 252, so the loop stops. chop(2) drops the
    // trailing "; " to leave 250.
    QString cookies;
    for (int i = 0; cookies.size() < 250; ++i)
        cookies += QStringLiteral("name%1=value%1; ").arg(i);
    cookies.chop(2);
    const QString tip = rg_ZhuChuangKouLei::LoginTooltipFor(cookies);
    const QString prefix = QStringLiteral("已登录的Cookies（点击可以再次重新登录）：");
    ASSERT_TRUE(tip.startsWith(prefix));
    // Of 250 characters only the first 100 after the prefix are shown. The masking runs before the
    // cut, so no "value" survives.
    EXPECT_EQ(tip.size() - prefix.size(), 100);
    EXPECT_FALSE(tip.contains(QStringLiteral("value")));
}

TEST_F(AppTest, LoginTooltipMasksAPieceWithoutAName) {
    // A piece with no '=' is masked whole as ***. A piece with an empty name keeps its '=' and
    // becomes =***.
    EXPECT_EQ(
        rg_ZhuChuangKouLei::LoginTooltipFor(
            QStringLiteral("SUB=secret; bare-secret-token; SUBP=x; =also-secret")),
        QStringLiteral("已登录的Cookies（点击可以再次重新登录）：SUB=***; ***; SUBP=***; =***"));
}

TEST_F(AppTest, AnEmptyHarvestKeepsTheSavedCookies) {
    const QByteArray saved = Utf16WithMark(QStringLiteral("SUB=kept"));
    ASSERT_TRUE(dir.Write(QStringLiteral("Cookies.txt"), saved));
    rg_ZhuChuangKouLei& w = Open();
    // The login window closed before its page was ready: no cookies came back.
    w.StoreHarvestedCookies(QString());
    EXPECT_EQ(w.CookieText, QStringLiteral("SUB=kept"));
    EXPECT_EQ(dir.Read(QStringLiteral("Cookies.txt")), saved);
    EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("已登录微博"));

    // A real harvest replaces them.
    w.StoreHarvestedCookies(QStringLiteral("SUB=new"));
    // A non-empty harvest replaces the file with the new text in UTF-16 with a mark.
    EXPECT_EQ(dir.Read(QStringLiteral("Cookies.txt")), Utf16WithMark(QStringLiteral("SUB=new")));
}

TEST_F(AppTest, WithNoCookiesHeldAnEmptyLoginShowsTheLoggedOutState) {
    rg_ZhuChuangKouLei& w = Open();
    // A login window that hands back nothing.
    w.StoreHarvestedCookies(QString());
    EXPECT_TRUE(w.CookieText.isEmpty());
    // With no cookies held, an empty harvest creates no file.
    EXPECT_FALSE(dir.Exists(QStringLiteral("Cookies.txt")));
    EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("登录微博"));
    EXPECT_EQ(w.LoginButton.GetTooltip(), QStringLiteral("请先登录再采集"));
}

TEST_F(AppTest, SettingsThatCannotBeWrittenAreNamedAtCloseAndTheOldFilesStay) {
    // ConfigIsFolder puts a folder where the settings file goes. IniIsFile puts a plain file where
    // the value file's folder goes. DiskFull makes every write fail through the test hook.
    enum Fault { ConfigIsFolder, IniIsFile, DiskFull };
    for (Fault fault : {ConfigIsFolder, IniIsFile, DiskFull}) {
        SCOPED_TRACE(int(fault));
        // Clears whatever an earlier pass left, whether folder or file, so each fault starts from
        // nothing.
        QDir(dir.File(QStringLiteral("ini"))).removeRecursively();
        QFile::remove(dir.File(QStringLiteral("ini")));
        QDir(dir.File(kConfigName)).removeRecursively();
        QFile::remove(dir.File(kConfigName));
        if (fault == ConfigIsFolder) {
            ASSERT_TRUE(QDir().mkpath(dir.File(kConfigName)));
        } else if (fault == IniIsFile) {
            ASSERT_TRUE(dir.Write(QStringLiteral("ini"), "not a folder"));
        } else {
            // Settings and a list saved before the disk filled up.
            LoadConfig();
            Open().UrlListBox.SetText(QStringLiteral("https://weibo.com/1/old"));
            CloseWindow();
        }
        // Taken before the failing close. They are compared only in the DiskFull pass, where both
        // files exist.
        const QByteArray configBefore = dir.Read(kConfigName);
        const QByteArray listBefore = dir.Read(kListFile);
        LoadConfig();
        rg_ZhuChuangKouLei& w = Open();
        w.UrlListBox.SetText(QStringLiteral("https://weibo.com/2/new"));
        w.PageCountEdit.SetText(QStringLiteral("7"));
        BoxRecorder recorder;
        // The predicate returns true for every path, so every write during the close fails.
        if (fault == DiskFull) SetWriteFaultForTesting([](const QString&) { return true; });
        CloseWindow();
        // Cleared at once so the fault cannot reach later passes or tests.
        SetWriteFaultForTesting(nullptr);

        // However many files fail, the close shows a single box naming each of them.
        ASSERT_EQ(recorder.boxes.size(), 1);
        const QString text = recorder.boxes[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("无法写入"))) << text.toStdString();
        // A folder at the settings path blocks only the settings file, and a file named "ini"
        // blocks only the list. Each pass names exactly the blocked paths.
        EXPECT_EQ(text.contains(dir.File(kConfigName)), fault != IniIsFile);
        EXPECT_EQ(text.contains(dir.File(kListFile)), fault != ConfigIsFolder);
        if (fault == IniIsFile) {
            EXPECT_EQ(dir.Read(QStringLiteral("ini")), "not a folder");
        }
        if (fault == DiskFull) {
            // A failed save leaves the earlier files byte for byte as they were, not truncated or
            // half written.
            EXPECT_EQ(dir.Read(kConfigName), configBefore);
            EXPECT_EQ(dir.Read(kListFile), listBefore);
            EXPECT_EQ(listBefore, TextToUtf16Bytes(QStringLiteral("https://weibo.com/1/old")));
        }
    }
}

TEST_F(AppTest, AnUnreadableSettingsFileIsKeptAsideAndSaidOnce) {
    // Every byte is (i*7919+13) % 251, so values run from 0 to 250 and include control bytes. For
    // example, i=0 gives 13 and i=1 gives 7932 % 251 = 151.
    QByteArray noise(4096, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    ASSERT_TRUE(dir.Write(kConfigName, noise));
    LoadConfig();
    BoxRecorder recorder;
    rg_ZhuChuangKouLei& w = Open();
    // Nothing of the noise is used. The edit keeps the value it starts with.
    EXPECT_EQ(w.PageCountEdit.Text(), QStringLiteral("全部")); // the designer default
    // The unreadable file is moved aside under this name, and the box gives that path so the bytes
    // can be found.
    const QString kept = dir.File(kConfigName + QStringLiteral(".无法读取"));
    EXPECT_EQ(dir.Read(kConfigName + QStringLiteral(".无法读取")), noise);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes[0].text.contains(kept)) << recorder.boxes[0].text.toStdString();
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("无法读取")));

    w.PageCountEdit.SetText(QStringLiteral("4"));
    CloseWindow();
    // The close writes a fresh settings file without a second box, and the moved copy keeps the
    // noise.
    EXPECT_EQ(recorder.boxes.size(), 1); // said once
    EXPECT_TRUE(dir.Read(kConfigName).startsWith("\xFF\xFE"));
    EXPECT_EQ(dir.Read(kConfigName + QStringLiteral(".无法读取")), noise);
    LoadConfig();
    // The next start reads the new file cleanly and says nothing more.
    EXPECT_FALSE(GlobalConfig.LoadedUnreadable);
    EXPECT_EQ(Open().PageCountEdit.Text(), QStringLiteral("4"));
    EXPECT_EQ(recorder.boxes.size(), 1);
}

// The settings file, the address list's file or the fallback file beside them is no file
// the program wrote (a pipe with no writer, a link to an endless device, a folder, a file
// far too big, a link loop): the start goes on without reading it and says so once, with
// where it was kept; every other setting is there, and the close saves them with nothing
// of it lost.
TEST_F(AppTest, ASettingsEntryThatIsNoFileIsSaidAtTheStartAndNothingOfItIsLost) {
    enum Place { Settings, ValueFile, Fallback };
    const QString list = QStringLiteral("https://weibo.com/1/A");
    for (Place place : {Settings, ValueFile, Fallback}) {
        for (OddEntry kind : testsupport::OddEntries()) {
            SCOPED_TRACE(std::string(testsupport::OddEntryName(kind)) + " as file " +
                         std::to_string(int(place)));
            testsupport::TempDir folder;
            SetProgramFolderForTesting(folder.Path());
            const QString odd = place == Settings    ? kConfigName
                                : place == ValueFile ? kListFile
                                                     : ProgramName + QStringLiteral(".ini");
            // Whatever is not the odd entry gets good content, so the checks can tell the odd
            // entry's effect from the rest. A readable settings file holds page count 7.
            if (place == ValueFile)
                ASSERT_TRUE(folder.Write(
                    kConfigName,
                    Utf16WithMark(QStringLiteral("[主界面.采集设置]\r\n编辑框采集页数=7\r\n"))));
            else
                ASSERT_TRUE(folder.Write(kListFile, TextToUtf16Bytes(list)));
            // The size limit plus one makes the oversize kind exactly one byte too big. The other
            // kinds get the same size argument.
            ASSERT_TRUE(testsupport::MakeOddEntry(kind, folder.File(odd),
                                                  rg_VelmarPeiZhiLei::MaxFileBytes + 1));
            // The entry's identity is kept, so the later checks prove the odd entry was neither
            // replaced nor rewritten.
            const testsupport::EntryId before = IdOf(folder.File(odd));
            // Only the settings file and the value file are renamed aside, and only when they are
            // not folders. The fallback and any folder stay at their own path.
            const bool movedAside = place != Fallback && kind != OddEntry::Folder;
            const QString kept = folder.File(odd + QStringLiteral(".无法读取"));

            BoxRecorder recorder;
            // Every step from the start to the checks after the close may meet the pipe.
            PipeWatchdog watchdog(folder.File(odd));
            GlobalConfig.Reset();
            // LoadFile is given the settings path directly after Reset, so the program folder set
            // above is the one read.
            GlobalConfig.LoadFile(folder.File(kConfigName), 2);
            rg_ZhuChuangKouLei& w = Open();
            EXPECT_EQ(recorder.boxes.size(), 1);
            const QString note = recorder.boxes.value(0).text;
            EXPECT_TRUE(note.contains(QStringLiteral("无法读取"))) << note.toStdString();
            EXPECT_TRUE(note.contains(folder.File(odd))) << note.toStdString();
            EXPECT_EQ(note.contains(kept), movedAside) << note.toStdString();
            // Page count 7 comes only from the good settings file written when the value file is
            // the odd one. In every other pass the edit keeps its starting value.
            EXPECT_EQ(w.PageCountEdit.Text(),
                      place == ValueFile ? QStringLiteral("7") : QStringLiteral("全部"));
            EXPECT_EQ(w.UrlListBox.Text(), place == ValueFile ? QString() : list);
            // Identity is checked at the kept path when moved, else at the original path. Either
            // way it is the same entry as before.
            EXPECT_EQ(IdOf(movedAside ? kept : folder.File(odd)), before);

            w.PageCountEdit.SetText(QStringLiteral("4"));
            w.UrlListBox.SetText(QStringLiteral("https://weibo.com/2/B"));
            CloseWindow();
            // A folder is never written over: the close names it, as any file it cannot write.
            EXPECT_EQ(recorder.boxes.size(), place != Fallback && kind == OddEntry::Folder ? 2 : 1);
            EXPECT_EQ(IdOf(movedAside ? kept : folder.File(odd)), before);
            // Skipped only when the value path is a folder, where the list could not be written.
            if (place != ValueFile || kind != OddEntry::Folder) {
                EXPECT_EQ(folder.Read(kListFile),
                          TextToUtf16Bytes(QStringLiteral("https://weibo.com/2/B")));
            }
            // Skipped only when the settings path is a folder, where the settings could not be
            // written.
            if (place != Settings || kind != OddEntry::Folder) {
                EXPECT_TRUE(Utf16BytesToText(folder.Read(kConfigName))
                                .contains(QStringLiteral("编辑框采集页数=4")));
            }
            // The window is destroyed before the watchdog stops, so a read at teardown is covered
            // too.
            window.reset();
            EXPECT_TRUE(watchdog.Stop()) << "a step waited on the pipe";
        }
    }
}

// Tried as a user who is not root: a settings, value, fallback or cookie file that is there
// but cannot be read (the user's own file at mode 000, a value file whose folder "ini" is a
// file), or a link to nothing, is named at the start in the one box, with what becomes of
// it. Nothing of it is lost: what could not be read keeps its bytes and is never written
// over (a close that would have to is named by the close's box); a link stays, and what is
// saved goes through it, its target's folder made where missing.
TEST_F(AppTest, AFileThatCannotBeReadIsSaidAtTheStartAndNeverWrittenOverUnseen) {
    enum Place { Settings, ValueFile, Fallback, Cookies };
    // LinkToNothing is a dangling link in the entry's own folder. LinkIntoNoFolder points into a
    // folder that does not exist. ThroughAFile makes "ini" a plain file, so the value file's path
    // cannot be reached.
    enum Fault { NoAccess, ThroughAFile, LinkToNothing, LinkIntoNoFolder };
    const struct Case {
        const char* what;
        Place place;
        Fault fault;
        const char* said;  // what the start says becomes of it
        bool namedAtClose; // the close could not save over it and says so
    } cases[] = {
        {"settings file at mode 000", Settings, NoAccess, "原文件未能另存，因此不会被覆盖", true},
        {"value file at mode 000", ValueFile, NoAccess, "原文件未能另存，因此不会被覆盖", true},
        {"fallback at mode 000", Fallback, NoAccess, "该文件只会被读取，保持原样", false},
        {"Cookies.txt at mode 000", Cookies, NoAccess, "无法读取，已忽略它，请重新登录微博", true},
        {"value file under a file", ValueFile, ThroughAFile, "原文件未能另存，因此不会被覆盖",
         true},
        {"settings file a link to nothing", Settings, LinkToNothing, "设置将保存到该文件", false},
        {"settings file a link into no folder", Settings, LinkIntoNoFolder, "设置将保存到该文件",
         false},
        {"value file a link to nothing", ValueFile, LinkToNothing, "内容将保存到该文件", false},
        {"Cookies.txt a link to nothing", Cookies, LinkToNothing, "请重新登录微博", false},
    };
    const QString cookieFile = QStringLiteral("Cookies.txt");
    const QString fallbackName = ProgramName + QStringLiteral(".ini");
    const QByteArray settingsBytes =
        Utf16WithMark(QStringLiteral("[主界面.采集设置]\r\n编辑框采集页数=7\r\n"));
    const QByteArray listBytes = TextToUtf16Bytes(QStringLiteral("https://weibo.com/1/A"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir folder;
        SetProgramFolderForTesting(folder.Path());
        const QString odd = c.place == Settings    ? kConfigName
                            : c.place == ValueFile ? kListFile
                            : c.place == Fallback  ? fallbackName
                                                   : cookieFile;
        // The settings file is written only for the value file and cookie cases. The settings and
        // fallback cases have no readable settings file.
        if (c.place != Settings && c.place != Fallback) {
            ASSERT_TRUE(folder.Write(kConfigName, settingsBytes));
        }
        if (c.place != ValueFile) {
            ASSERT_TRUE(folder.Write(kListFile, listBytes));
        }
        // The bytes the odd file would hold, checked again after the close to prove it was
        // untouched.
        QByteArray oddBytes = c.place == ValueFile ? listBytes
                              : c.place == Cookies ? QByteArray("SUB=old")
                                                   : settingsBytes;
        // The entry whose identity and bytes are checked. It is the odd file itself except in the
        // ThroughAFile case, where it is the file named "ini".
        QString blocker = odd;
        const QString target =
            folder.File(c.fault == LinkIntoNoFolder ? "gone/elsewhere" : "elsewhere");
        const bool link = c.fault == LinkToNothing || c.fault == LinkIntoNoFolder;
        if (c.fault == NoAccess) {
            ASSERT_TRUE(folder.Write(odd, oddBytes));
            // Mode 000 stops only an unprivileged user, which is why the start and close below run
            // inside AsUnprivilegedUser.
            ASSERT_EQ(::chmod(QFile::encodeName(folder.File(odd)).constData(), 0), 0);
        } else if (c.fault == ThroughAFile) {
            blocker = QStringLiteral("ini");
            oddBytes = "not a folder";
            ASSERT_TRUE(folder.Write(blocker, oddBytes));
        } else {
            // The link's own folder ("ini" for the value file) must exist before symlink can
            // create the link in it.
            QDir().mkpath(QFileInfo(folder.File(odd)).absolutePath());
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(folder.File(odd)).constData()),
                      0);
        }
        const testsupport::EntryId before = IdOf(folder.File(blocker));

        BoxRecorder recorder;
        // Boxes shown at the start are counted here, so boxes from the close can be counted apart
        // from them.
        qsizetype atStart = 0;
        {
            // Everything from loading to teardown runs as a user who is not root, so file modes
            // take effect.
            testsupport::AsUnprivilegedUser user(folder.Path());
            ASSERT_TRUE(user.Ready());
            GlobalConfig.Reset();
            GlobalConfig.LoadFile(folder.File(kConfigName), 2);
            rg_ZhuChuangKouLei& w = Open();
            atStart = recorder.boxes.size();
            EXPECT_EQ(atStart, 1);
            const QString note = recorder.boxes.value(0).text;
            EXPECT_TRUE(note.contains(folder.File(odd))) << note.toStdString();
            EXPECT_TRUE(note.contains(QString::fromUtf8(c.said))) << note.toStdString();
            // Only a link's box gives its target, so the place where saving will go is named.
            EXPECT_EQ(note.contains(target), link) << note.toStdString();
            // The settings file's 7 where it is read; else the designer default.
            EXPECT_EQ(w.PageCountEdit.Text(), c.place == ValueFile || c.place == Cookies
                                                  ? QStringLiteral("7")
                                                  : QStringLiteral("全部"));
            EXPECT_EQ(w.UrlListBox.Text(),
                      c.place == ValueFile ? QString() : QStringLiteral("https://weibo.com/1/A"));
            // The cookie file is either the odd one or absent in every case, so no login is held
            // at the start.
            EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("登录微博"));

            w.PageCountEdit.SetText(QStringLiteral("4"));
            w.UrlListBox.SetText(QStringLiteral("https://weibo.com/2/B"));
            w.StoreHarvestedCookies(QStringLiteral("SUB=new"));
            CloseWindow();
            window.reset();
        }
        // Exactly one close box when the close would have had to write over the unreadable entry,
        // and none otherwise.
        EXPECT_EQ(recorder.boxes.size() - atStart, c.namedAtClose ? 1 : 0);
        if (c.namedAtClose) {
            const QString text = recorder.boxes.value(atStart).text;
            EXPECT_TRUE(text.contains(QStringLiteral("无法写入"))) << text.toStdString();
            EXPECT_TRUE(text.contains(folder.File(odd))) << text.toStdString();
        }
        // Never written over, never moved; a link stays a link.
        EXPECT_EQ(IdOf(folder.File(blocker)), before);
        if (!link) {
            // Its mode stayed (above); read back by any user, root or not.
            ::chmod(QFile::encodeName(folder.File(blocker)).constData(), 0600);
            EXPECT_EQ(folder.Read(blocker), oddBytes);
        } else {
            // Saved where the link leads, its folder made where missing.
            EXPECT_TRUE(QFileInfo(target).isFile());
        }
        const QStringList left =
            QDir(folder.Path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        // Unlike the noise file, an unreadable file is never renamed aside, so no kept copy may
        // appear anywhere in the folder.
        EXPECT_FALSE(left.join(u' ').contains(QStringLiteral("无法读取")))
            << left.join(u' ').toStdString();
        // The rest was saved.
        if (c.place != Settings) {
            EXPECT_TRUE(Utf16BytesToText(folder.Read(kConfigName))
                            .contains(QStringLiteral("编辑框采集页数=4")));
        }
        if (c.place != ValueFile) {
            EXPECT_EQ(folder.Read(kListFile),
                      TextToUtf16Bytes(QStringLiteral("https://weibo.com/2/B")));
        }
    }
}

TEST_F(AppTest, ACookieFileThatIsNoCookieTextIsNotUsedAndSaysWhy) {
    QByteArray noise(4096, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QByteArray longText;
    // Each piece is 12 characters. 3333 pieces make 39996, so a 3334th brings the text to 40008.
    while (longText.size() < 40000)
        longText += "name=value; ";
    struct Case {
        const char* what;
        QByteArray bytes;
        // resize extends the file without writing data, so a 100 MB file is made quickly.
        qint64 sparseSize; // > 0: a file of that size, made without writing it
        const char* why;
    };
    const Case cases[] = {
        {"random bytes", noise, 0, "控制字符"},
        {"100 MB", QByteArray(), 100 * 1024 * 1024, "过长"},
        {"too long for a cookie", longText, 0, "过长"},
        {"control character",
         QByteArray("SUB=abc\x01"
                    "def; SUBP=x"),
         0, "控制字符"},
        {"line break inside", QByteArray("SUB=abc\r\nX-Other: 1"), 0, "控制字符"},
    };
    const QString cookieFile = QStringLiteral("Cookies.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sparseSize > 0) {
            QFile f(dir.File(cookieFile));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(c.sparseSize));
        } else {
            ASSERT_TRUE(dir.Write(cookieFile, c.bytes));
        }
        BoxRecorder recorder;
        rg_ZhuChuangKouLei& w = Open();
        EXPECT_TRUE(w.CookieText.isEmpty());
        EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("登录微博"));
        ASSERT_EQ(recorder.boxes.size(), 1);
        EXPECT_TRUE(recorder.boxes[0].text.contains(dir.File(cookieFile)));
        EXPECT_TRUE(recorder.boxes[0].text.contains(QString::fromUtf8(c.why)))
            << recorder.boxes[0].text.toStdString();
        // The window is destroyed first, so the size check also covers anything done at teardown.
        // The file is neither truncated nor rewritten.
        window.reset();
        EXPECT_EQ(QFileInfo(dir.File(cookieFile)).size(),
                  c.sparseSize > 0 ? c.sparseSize : c.bytes.size()); // left as it was
    }

    // Nor is a folder of that name, a pipe, a link to a device or a link loop: each is said
    // at the start, not first when a login cannot be saved through it.
    ASSERT_TRUE(QFile::remove(dir.File(cookieFile)));
    for (OddEntry kind : testsupport::OddEntries()) {
        // OddEntry::Oversize is covered by the 100 MB case above.
        if (kind == OddEntry::Oversize) continue; // a file too long, above
        SCOPED_TRACE(testsupport::OddEntryName(kind));
        // A size of 0 is enough here, since none of these kinds is judged by its size.
        ASSERT_TRUE(testsupport::MakeOddEntry(kind, dir.File(cookieFile), 0));
        BoxRecorder recorder;
        PipeWatchdog watchdog(dir.File(cookieFile));
        EXPECT_TRUE(Open().CookieText.isEmpty());
        EXPECT_EQ(recorder.boxes.size(), 1);
        const QString note = recorder.boxes.value(0).text;
        EXPECT_TRUE(note.contains(QStringLiteral("不是普通文件"))) << note.toStdString();
        EXPECT_TRUE(note.contains(dir.File(cookieFile))) << note.toStdString();
        window.reset();
        EXPECT_TRUE(watchdog.Stop()) << "a step waited on the pipe";
        // Each kind must be removed before the next one is made at the same path.
        ASSERT_TRUE(RemoveEntry(dir.File(cookieFile)));
    }

    // A real cookie text, even with an editor's line break at its end, is used quietly.
    ASSERT_TRUE(dir.Write(cookieFile, "SUB=abc; SUBP=x\r\n"));
    BoxRecorder recorder;
    EXPECT_EQ(Open().CookieText, QStringLiteral("SUB=abc; SUBP=x"));
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

// A login whose cookies cannot be saved is named at close with the settings files, and the
// file keeps what it held; a later good save takes it off the list.
TEST_F(AppTest, CookiesThatCannotBeWrittenAreNamedAtCloseAndTheOldFileStays) {
    // WrittenOnALaterLogin checks that a failed save is forgotten once a later login saves without
    // a fault.
    enum Fault { CookiesIsFolder, DiskFull, WrittenOnALaterLogin };
    const QString cookieFile = QStringLiteral("Cookies.txt");
    const QByteArray old = Utf16WithMark(QStringLiteral("SUB=old"));
    for (Fault fault : {CookiesIsFolder, DiskFull, WrittenOnALaterLogin}) {
        SCOPED_TRACE(int(fault));
        QDir(dir.File(cookieFile)).removeRecursively();
        QFile::remove(dir.File(cookieFile));
        if (fault == CookiesIsFolder)
            ASSERT_TRUE(QDir().mkpath(dir.File(cookieFile)));
        else
            ASSERT_TRUE(dir.Write(cookieFile, old));
        LoadConfig();
        rg_ZhuChuangKouLei& w = Open();
        BoxRecorder recorder;
        const QString cookiePath = dir.File(cookieFile);
        // The fault fails writes to the cookie path only, so the settings file is still written at
        // close.
        if (fault != CookiesIsFolder)
            SetWriteFaultForTesting(
                [cookiePath](const QString& path) { return path == cookiePath; });
        w.StoreHarvestedCookies(QStringLiteral("SUB=new"));
        SetWriteFaultForTesting(nullptr);
        // The harvested login is held in memory and shown even though its file could not be
        // written.
        EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("已登录微博"));
        if (fault == WrittenOnALaterLogin) w.StoreHarvestedCookies(QStringLiteral("SUB=newer"));
        // A failed cookie save shows no box of its own. It waits for the close's single settings
        // box.
        EXPECT_TRUE(recorder.boxes.isEmpty()); // said at close, with the settings
        CloseWindow();

        // The later good save clears the earlier failure, so the close says nothing and the file
        // holds the newest text.
        if (fault == WrittenOnALaterLogin) {
            EXPECT_TRUE(recorder.boxes.isEmpty());
            EXPECT_EQ(dir.Read(cookieFile), Utf16WithMark(QStringLiteral("SUB=newer")));
            continue;
        }
        ASSERT_EQ(recorder.boxes.size(), 1);
        EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("保存设置失败"));
        const QString text = recorder.boxes[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("无法写入"))) << text.toStdString();
        EXPECT_TRUE(text.contains(cookiePath)) << text.toStdString();
        // Only the cookie file is named. The settings path is absent because that write succeeded.
        EXPECT_FALSE(text.contains(dir.File(kConfigName))); // the settings were written
        if (fault == CookiesIsFolder)
            EXPECT_TRUE(QFileInfo(cookiePath).isDir());
        else
            EXPECT_EQ(dir.Read(cookieFile), old);
    }
}
