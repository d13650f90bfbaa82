#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstddef>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>

#include "core/charset.h"
#include "core/config_store.h"
#include "core/file_names.h"
#include "core/hash_text.h"
#include "core/text_files.h"
#include "framework/base/program_folder.h"
#include "support/odd_entries.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

using rg_Velmar_MingLingJi::ListConfigKeys;
using rg_Velmar_MingLingJi::RemoveConfigEntry;
using testsupport::IdOf;
using testsupport::OddEntry;
using testsupport::PipeWatchdog;
using testsupport::TempDir;

namespace {
const QByteArray kBom("\xFF\xFE", 2);
const QString kConfigName = QStringLiteral("软件配置.ini");

QByteArray Utf16File(const QString& text) {
    return kBom + TextToUtf16Bytes(text);
}

// Bytes that no text encoding makes sense of (a fixed pseudo-random sequence).
QByteArray NoiseBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x & 0xFF);
    }
    return bytes;
}

// Runs the steps on a thread of their own on which every sync fails with EIO, as on a disk
// that cannot keep what was written (the filter ends with the thread). False when this
// system cannot set that up.
bool WithFailingSync(const std::function<void()>& steps) {
    bool ready = false;
    std::thread([&] {
#if defined(__x86_64__)
        constexpr __u32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
        constexpr __u32 arch = AUDIT_ARCH_AARCH64;
#else
        return;
#endif
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        };
        struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            return;
        ready = true;
        steps();
    }).join();
    return ready;
}

QString StoreText(const rg_VelmarNeiCunPeiZhiJiLei& store) {
    QString text;
    store.ToText(text);
    return text;
}
} // namespace

TEST(ConfigStore, ParsesByTheReadingRules) {
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.ParseText("x=1\n[a]\nk=v=w\n k = v \nno equals sign\n\n[a]\nk=2\n;x=1\n[]\n=e");
    EXPECT_EQ(store.GetValue("a", "k", "-"), "2");
    EXPECT_EQ(store.GetValue("a", " k ", "-"), " v ");
    EXPECT_EQ(store.GetValue("a", ";x", "-"), "1");
    EXPECT_EQ(store.GetValue("", "", "-"), "e");
    EXPECT_EQ(store.GetValue("a", "x", "-"), "-");
    EXPECT_EQ(store.GetValue("", "x", "-"), "-"); // lines before the first section are ignored
    EXPECT_EQ(store.GetValue("missing", "k", "def"), "def");
    EXPECT_EQ(store.SectionIndex.size(), 2u);
}

TEST(ConfigStore, SectionHeaderWithoutKeysStillMakesTheSection) {
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.ParseText("[empty]\r\n[full]\r\nk=1\r\n[trailing]");
    for (const char* name : {"empty", "full", "trailing"})
        EXPECT_EQ(store.SectionIndex.count(name), 1u) << name;
    EXPECT_EQ(RemoveConfigEntry(store, "empty", "k"), 2); // the section is there, the key not
    EXPECT_EQ(RemoveConfigEntry(store, "empty", ""), 0);  // removed
    EXPECT_EQ(RemoveConfigEntry(store, "empty", ""), 1);  // and gone
    EXPECT_EQ(StoreText(store), "[full]\r\nk=1\r\n");     // sections without keys are not written
}

TEST(ConfigStore, WritesSectionsAndKeysInCodeUnitOrder) {
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.SetValue("b", "B", "1");
    store.SetValue("b", "a", "2");
    store.SetValue("b", "A", "3");
    store.SetValue("a", "k", "1");
    // U+1F600 is stored as surrogates (0xD83D...), which sort before U+FF01.
    store.SetValue("a", QString::fromUtf16(u"\uFF01"), "x");
    store.SetValue("a", QString::fromUtf16(u"\U0001F600"), "y");
    // An empty section is not written.
    RemoveConfigEntry(store, "none", "");
    store.SetValue("empty", "gone", "1");
    RemoveConfigEntry(store, "empty", "gone");
    EXPECT_EQ(StoreText(store), QString::fromUtf16(u"[a]\r\nk=1\r\n\U0001F600=y\r\n\uFF01=x\r\n"
                                                   u"[b]\r\nA=3\r\nB=1\r\na=2\r\n"));
}

TEST(ConfigStore, SaveWritesOnlyWhenTheContentChanged) {
    TempDir dir;
    const QString path = dir.File(kConfigName);
    rg_VelmarNeiCunPeiZhiJiLei store;
    QString given = path;
    // Never loaded and empty: the byte-order mark alone.
    EXPECT_EQ(store.SaveFile(given), 1);
    EXPECT_EQ(dir.Read(kConfigName), kBom);

    ASSERT_TRUE(dir.Write(kConfigName, Utf16File("[s]\r\nk=v\r\n")));
    EXPECT_EQ(store.LoadFile(path, 0), 1);
    EXPECT_EQ(store.GetValue("s", "k", ""), "v");
    // Unchanged: nothing is written, so a marker put into the file survives.
    ASSERT_TRUE(dir.Write(kConfigName, "marker"));
    QString empty;
    EXPECT_EQ(store.SaveFile(empty), 1);
    EXPECT_EQ(dir.Read(kConfigName), "marker");
    // Changed and changed back: still nothing to write.
    store.SetValue("s", "k", "w");
    store.SetValue("s", "k", "v");
    EXPECT_EQ(store.SaveFile(), 1);
    EXPECT_EQ(dir.Read(kConfigName), "marker");
    // A real change rewrites the whole file; the empty path receives the file path.
    store.SetValue("s", "k", "w");
    EXPECT_EQ(store.SaveFile(empty), 1);
    EXPECT_EQ(empty, path);
    EXPECT_EQ(dir.Read(kConfigName), Utf16File("[s]\r\nk=w\r\n"));
}

TEST(ConfigStore, FailedSaveIsRetriedAndTheFileEndsUpRight) {
    TempDir dir;
    // The parent "folder" is a plain file, so nothing can be written below it.
    ASSERT_TRUE(dir.Write("blocked", "x"));
    const QString path = dir.File("blocked/" + kConfigName);
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.LoadFile(path, 0);
    store.SetValue("s", "k", "v");
    EXPECT_EQ(store.SaveFile(), 0);
    EXPECT_EQ(store.SaveFile(), 0); // still failing, never reported as success

    ASSERT_TRUE(QFile::remove(dir.File("blocked")));
    ASSERT_TRUE(QDir().mkpath(dir.File("blocked")));
    EXPECT_EQ(store.SaveFile(), 1);
    EXPECT_EQ(dir.Read("blocked/" + kConfigName), Utf16File("[s]\r\nk=v\r\n"));

    rg_VelmarNeiCunPeiZhiJiLei noPath;
    noPath.SetValue("s", "k", "v");
    EXPECT_EQ(noPath.SaveFile(), 0);
}

TEST(ConfigStore, SaveWritesWhenTheDigestCannotBeTaken) {
    TempDir dir;
    ASSERT_TRUE(dir.Write(kConfigName, Utf16File("[s]\r\nk=v\r\n")));
    SetDigestLibraryForTesting("libdoes-not-exist-tarnwick.so");
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.LoadFile(dir.File(kConfigName), 0);
    ASSERT_TRUE(dir.Write(kConfigName, "marker"));
    // Without a digest the change test cannot tell: the settings are written, not lost.
    EXPECT_EQ(store.SaveFile(), 1);
    SetDigestLibraryForTesting(QString());
    EXPECT_EQ(dir.Read(kConfigName), Utf16File("[s]\r\nk=v\r\n"));
}

TEST(ConfigStore, LoadModes) {
    TempDir dir;
    const QString utf8 = QStringLiteral("[节]\n键=值\n");
    ASSERT_TRUE(dir.Write("utf8.ini", utf8.toUtf8()));
    ASSERT_TRUE(dir.Write("utf16.ini", Utf16File(utf8)));
    QByteArray gbk = TextToUtf16Bytes(utf8);
    ConvertEncoding(gbk, QStringLiteral("UTF-16"), QStringLiteral("GBK"));
    ASSERT_TRUE(dir.Write("gbk.ini", gbk));
    struct Case {
        const char* file;
        int mode;
        QString expected;
    };
    const Case cases[] = {
        {"utf16.ini", 0, "值"},  {"utf16.ini", 1, "值"}, {"utf16.ini", 7, "值"},
        {"utf8.ini", 1, "值"},   {"utf8.ini", 0, "-"}, // mode 0 never converts
        {"missing.ini", 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
        rg_VelmarNeiCunPeiZhiJiLei store;
        store.SetValue("old", "k", "v");
        EXPECT_EQ(store.LoadFile(dir.File(c.file), c.mode), 1);
        EXPECT_EQ(store.GetValue("节", "键", "-"), c.expected);
        EXPECT_FALSE(store.HasSection("old"));
        EXPECT_EQ(store.FilePath, dir.File(c.file));
    }
}

TEST(ConfigStore, ModeTwoFallsBackToTheProgramNameFile) {
    TempDir dir;
    SetProgramFolderForTesting(dir.Path());
    ProgramName = QStringLiteral("Velmar·Tarnwick");
    ASSERT_TRUE(dir.Write(ProgramName + ".ini", QStringLiteral("[主界面]\r\n页数=5\r\n").toUtf8()));
    const QString path = dir.File(kConfigName);

    rg_VelmarPeiZhiLei config;
    config.LoadFile(path, 2);
    config.CurrentSection = QStringLiteral("主界面");
    EXPECT_EQ(config.GetText("页数", ""), "5");
    EXPECT_EQ(config.FilePath, path);
    EXPECT_EQ(config.SaveFile(), 1); // unchanged content: nothing written yet
    EXPECT_FALSE(dir.Exists(kConfigName));
    config.SetText("页数", "6");
    EXPECT_EQ(config.SaveFile(), 1);
    EXPECT_EQ(dir.Read(kConfigName), Utf16File(QStringLiteral("[主界面]\r\n页数=6\r\n")));
    EXPECT_EQ(dir.Read(ProgramName + ".ini"), QStringLiteral("[主界面]\r\n页数=5\r\n").toUtf8());

    // Once the file exists, mode 2 reads it and not the fallback.
    rg_VelmarPeiZhiLei again;
    again.LoadFile(path, 2);
    EXPECT_EQ(again.GetValue(QStringLiteral("主界面"), QStringLiteral("页数"), ""), "6");
    ProgramName.clear();
    SetProgramFolderForTesting(QString());
}

TEST(ConfigStore, TextsAndBooleans) {
    TempDir dir;
    rg_VelmarPeiZhiLei config;
    config.LoadFile(dir.File(kConfigName), 0);
    config.CurrentSection = "s";
    EXPECT_EQ(config.SetText("t", "a\r\nb\nc\rd"), 1);
    EXPECT_EQ(config.GetValue("s", "t", ""), QString::fromUtf16(u"a\u001Eb\nc\rd"));
    EXPECT_EQ(config.GetText("t", ""), "a\r\nb\nc\rd");
    EXPECT_EQ(config.GetText("missing", QString::fromUtf16(u"x\u001Ey")), "x\r\ny");
    EXPECT_EQ(LineBreakMarkText(), QString(QChar(0x1E)));
    // The stored text stays on one line and survives a save and a load.
    ASSERT_EQ(config.SaveFile(), 1);
    rg_VelmarPeiZhiLei back;
    back.LoadFile(dir.File(kConfigName), 0);
    back.CurrentSection = "s";
    EXPECT_EQ(back.GetText("t", ""), "a\r\nb\nc\rd");

    config.SetBool("yes", true);
    config.SetBool("no", false);
    EXPECT_EQ(config.GetValue("s", "yes", ""), QStringLiteral("真"));
    EXPECT_EQ(config.GetValue("s", "no", ""), QStringLiteral("假"));
    config.SetValue("s", "one", "1");
    config.SetValue("s", "word", "true");
    EXPECT_TRUE(config.GetBool("yes", false));
    EXPECT_FALSE(config.GetBool("no", true));
    EXPECT_FALSE(config.GetBool("one", true));
    EXPECT_FALSE(config.GetBool("word", true));
    EXPECT_TRUE(config.GetBool("absent", true));
    EXPECT_FALSE(config.GetBool("absent", false));
}

TEST(ConfigStore, ValueFilesAreWrittenOnlyWhenChanged) {
    TempDir dir;
    rg_VelmarPeiZhiLei config;
    config.LoadFile(dir.File(kConfigName), 2);
    config.CurrentSection = QStringLiteral("主界面.采集设置");
    const QString key = QStringLiteral("Velmar超级编辑框微博地址");
    const QString file = QStringLiteral("ini/[主界面.采集设置]Velmar超级编辑框微博地址");

    // A missing file gives the default, and writing that same default writes nothing.
    EXPECT_EQ(config.ReadKeyFile(key, "default"), "default");
    EXPECT_EQ(config.WriteKeyFile(key, "default"), 1);
    EXPECT_FALSE(dir.Exists(file));

    EXPECT_EQ(config.WriteKeyFile(key, "a\r\nb"), 1);
    EXPECT_EQ(dir.Read(file), TextToUtf16Bytes("a\r\nb"));
    ASSERT_TRUE(dir.Write(file, "marker"));
    EXPECT_EQ(config.WriteKeyFile(key, "a\r\nb"), 1); // unchanged: skipped
    EXPECT_EQ(dir.Read(file), "marker");
    EXPECT_EQ(config.WriteKeyFile(key, ""), 1); // the empty value is written every time
    EXPECT_TRUE(dir.Read(file).isEmpty());
    EXPECT_TRUE(dir.Exists(file));

    // An existing empty file reads as empty, whatever the default.
    EXPECT_EQ(config.ReadKeyFile(key, "default"), "");
    ASSERT_TRUE(dir.Write(file, TextToUtf16Bytes("stored")));
    EXPECT_EQ(config.ReadKeyFile(key, "default"), "stored");
    EXPECT_EQ(config.WriteKeyFile(key, "stored"), 1);
    EXPECT_EQ(dir.Read(file), TextToUtf16Bytes("stored"));
}

TEST(ConfigStore, ValueFileNamesCarryAStemOtherThanTheDefault) {
    TempDir dir;
    rg_VelmarPeiZhiLei config;
    config.LoadFile(dir.File("other.ini"), 0);
    config.CurrentSection = "s";
    EXPECT_EQ(config.WriteKeyFile("k", "v"), 1);
    EXPECT_EQ(dir.Read("ini/other[s]k"), TextToUtf16Bytes("v"));
    EXPECT_EQ(config.ReadKeyFile("k", ""), "v");
}

TEST(ConfigStore, ValueFilesNeverLeaveTheIniFolder) {
    TempDir dir;
    rg_VelmarPeiZhiLei config;
    config.LoadFile(dir.File("cfg/" + kConfigName), 0);
    config.CurrentSection = "../..";
    EXPECT_EQ(config.WriteKeyFile("/../../escape", "v"), 1);
    const QString path = config.KeyFilePath("/../../escape");
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir.File("cfg/ini")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"cfg"});
    EXPECT_EQ(config.ReadKeyFile("/../../escape", ""), "v");
    // Keys that differ only by escaping keep distinct files.
    EXPECT_NE(config.KeyFilePath("a/b"), config.KeyFilePath("a%2Fb"));

    rg_VelmarPeiZhiLei noFolder; // never loaded: no folder for value files
    EXPECT_EQ(noFolder.WriteKeyFile("k", "v"), 0);
    EXPECT_EQ(noFolder.ReadKeyFile("k", "d"), "d");
}

TEST(ConfigStore, ListAndRemoveEntries) {
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.SetValue("fav.b", "x1", "");
    store.SetValue("fav.b", "y", "");
    store.SetValue("fav.a", "x2", "");
    store.SetValue("other", "", "");
    QStringList keys{"stale"};
    EXPECT_EQ(ListConfigKeys(store, keys, "", "", "", "", ""), 4);
    EXPECT_EQ(keys, (QStringList{"x2", "x1", "y", ""}));
    struct Case {
        QString keyIn, keyOut, secEq, secIn, secOut;
        QStringList expected;
    };
    const Case cases[] = {
        {"x", "", "", "", "", {"x2", "x1"}},     {"", "1", "", "", "", {"x2", "y", ""}},
        {"", "", "fav.b", "", "", {"x1", "y"}},  {"", "", "", "fav", "", {"x2", "x1", "y"}},
        {"", "", "", "", ".a", {"x1", "y", ""}}, {"", "", "fav", "", "", {}},
    };
    for (const Case& c : cases) {
        ListConfigKeys(store, keys, c.keyIn, c.keyOut, c.secEq, c.secIn, c.secOut);
        EXPECT_EQ(keys, c.expected) << c.keyIn.toStdString() << c.secEq.toStdString();
    }

    EXPECT_EQ(RemoveConfigEntry(store, "missing", "x"), 1);
    EXPECT_EQ(RemoveConfigEntry(store, "fav.b", "missing"), 2);
    EXPECT_EQ(RemoveConfigEntry(store, "fav.b", "x1"), 0);
    EXPECT_EQ(store.GetValue("fav.b", "x1", "-"), "-");
    EXPECT_EQ(RemoveConfigEntry(store, "fav.a", ""), 0);
    EXPECT_FALSE(store.HasSection("fav.a"));
    EXPECT_EQ(RemoveConfigEntry(store, "fav.a", ""), 1);
    EXPECT_FALSE(StoreText(store).contains("fav.a"));
    // The section can be made again afresh.
    store.SetValue("fav.a", "n", "1");
    EXPECT_EQ(store.GetValue("fav.a", "x2", "-"), "-");
    EXPECT_EQ(store.GetValue("fav.a", "n", "-"), "1");
}

TEST(ConfigStore, CopyAndStreams) {
    rg_VelmarPeiZhiLei a;
    a.SetValue("s", "k", "v");
    a.CurrentSection = "s";
    a.KeyFileHashes["f"] = 5;
    rg_VelmarPeiZhiLei b;
    b.CopyFrom(a);
    b.SetValue("s", "k", "changed");
    EXPECT_EQ(a.GetValue("s", "k", ""), "v"); // copies are deep
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqual(a));

    CObjectStream s;
    a.SaveToStream(s);
    rg_VelmarPeiZhiLei c;
    CObjectStream in(s.Bytes());
    c.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(StoreText(c), StoreText(a));
    EXPECT_EQ(c.CurrentSection, "s");
    EXPECT_EQ(c.KeyFileHashes.at("f"), 5);
    CObjectStream shortIn(s.Bytes().left(s.Bytes().size() - 2));
    c.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);
    a.Reset();
    EXPECT_TRUE(a.Sections.isEmpty());
    EXPECT_TRUE(a.CurrentSection.isEmpty());
}

TEST(ConfigStore, UnreadableFileIsKeptAsideBeforeItIsOverwritten) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"random bytes", NoiseBytes(4096)},
        {"UTF-8 without mark",
         QStringLiteral("[主界面.保存设置]\r\n编辑框保存目录=/数据\r\n").toUtf8()},
        {"lone surrogate", Utf16File("[a]\r\nk=") + QByteArray("\x00\xD8", 2)},
        {"lone low surrogate not held for a byte",
         Utf16File("[a]\r\nk=") + QByteArray("\x00\xDC", 2)},
        {"NUL inside", Utf16File("[a]\r\nk=v") + QByteArray(2, '\0') + TextToUtf16Bytes("w")},
        {"odd length", Utf16File("[a]\r\nk=v") + QByteArray("x")},
        {"no section", Utf16File("just some notes\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(dir.Write(kConfigName, c.bytes));
        rg_VelmarPeiZhiLei config;
        config.LoadFile(dir.File(kConfigName), 2);
        EXPECT_TRUE(config.LoadedUnreadable);
        EXPECT_TRUE(config.SectionIndex.empty()); // defaults, nothing made of the noise
        config.SetValue("s", "k", "v");
        EXPECT_EQ(config.SaveFile(), 1);
        const QString kept = dir.File(kConfigName + "." + QStringLiteral("无法读取"));
        EXPECT_EQ(config.KeptAsidePath, kept);
        EXPECT_EQ(dir.Read(kConfigName + "." + QStringLiteral("无法读取")), c.bytes);
        EXPECT_EQ(dir.Read(kConfigName), Utf16File("[s]\r\nk=v\r\n"));
        EXPECT_TRUE(config.UnwrittenFiles().isEmpty());

        // A later save does not copy the settings it wrote itself; a new unreadable file
        // does not overwrite the first copy either.
        config.SetValue("s", "k", "w");
        EXPECT_EQ(config.SaveFile(), 1);
        ASSERT_TRUE(dir.Write(kConfigName, c.bytes));
        config.LoadFile(dir.File(kConfigName), 2);
        config.SetValue("s", "k", "v");
        EXPECT_EQ(config.SaveFile(), 1);
        EXPECT_EQ(config.KeptAsidePath, kept + "2");
        EXPECT_EQ(dir.Read(kConfigName + "." + QStringLiteral("无法读取")), c.bytes);
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 3);
    }
}

// The settings file, the address list's value file or the fallback file is no file the
// program wrote: a pipe with no writer, a link to an endless device, a folder, a file far
// too big, a link loop. Nothing of it is read (and nothing waits on it), it is said, every
// other setting is read, and the save costs nothing of it: it is moved aside whole where a
// write would replace it, a folder stays, and the fallback is only ever read.
TEST(ConfigStore, AnEntryThatIsNoSettingsFileIsNotReadAndNothingOfItIsLost) {
    enum Place { Settings, ValueFile, Fallback };
    const QString section = QStringLiteral("主界面.采集设置");
    const QString pages = QStringLiteral("编辑框采集页数");
    const QString listKey = QStringLiteral("Velmar超级编辑框微博地址");
    const QString listFile = QStringLiteral("ini/[主界面.采集设置]Velmar超级编辑框微博地址");
    for (Place place : {Settings, ValueFile, Fallback}) {
        for (OddEntry kind : testsupport::OddEntries()) {
            SCOPED_TRACE(std::string(testsupport::OddEntryName(kind)) + " as file " +
                         std::to_string(int(place)));
            TempDir dir;
            SetProgramFolderForTesting(dir.Path());
            ProgramName = QStringLiteral("Velmar·Tarnwick");
            const QString odd = place == Settings    ? kConfigName
                                : place == ValueFile ? listFile
                                                     : ProgramName + ".ini";
            if (place == ValueFile)
                ASSERT_TRUE(
                    dir.Write(kConfigName, Utf16File("[" + section + "]\r\n" + pages + "=7\r\n")));
            else
                ASSERT_TRUE(dir.Write(listFile, TextToUtf16Bytes("https://weibo.com/1/A")));
            ASSERT_TRUE(testsupport::MakeOddEntry(kind, dir.File(odd),
                                                  rg_VelmarPeiZhiLei::MaxFileBytes + 1));
            const testsupport::EntryId before = IdOf(dir.File(odd));

            // Every step from the load to the last read of the files may meet the pipe.
            PipeWatchdog watchdog(dir.File(odd));
            rg_VelmarPeiZhiLei config;
            config.LoadFile(dir.File(kConfigName), 2);
            config.CurrentSection = section;
            const QString list = config.ReadKeyFile(listKey, QString());
            EXPECT_EQ(config.LoadedUnreadable, place == Settings);
            EXPECT_EQ(config.UnreadFallbackPath, place == Fallback ? dir.File(odd) : QString());
            EXPECT_EQ(config.UnreadKeyFiles.size(), place == ValueFile ? 1 : 0);
            EXPECT_EQ(list, place == ValueFile ? QString() : "https://weibo.com/1/A");
            EXPECT_EQ(config.GetText(pages, "-"), place == ValueFile ? "7" : "-");

            config.SetText(pages, "8");
            const bool saved = config.SaveFile() == 1;
            const bool listWritten = config.WriteKeyFile(listKey, "https://weibo.com/2/B") == 1;
            const QString kept = dir.File(odd + QStringLiteral(".无法读取"));
            if (place == Fallback) {
                EXPECT_EQ(IdOf(dir.File(odd)), before);
                EXPECT_TRUE(saved && listWritten);
            } else if (kind == OddEntry::Folder) {
                EXPECT_EQ(IdOf(dir.File(odd)), before);
                EXPECT_EQ(saved, place != Settings);
                EXPECT_EQ(listWritten, place != ValueFile);
                EXPECT_EQ(config.UnwrittenFiles(), QStringList{dir.File(odd)});
            } else {
                EXPECT_EQ(IdOf(kept), before); // the very entry, not a copy
                EXPECT_EQ(place == Settings ? config.KeptAsidePath
                                            : config.UnreadKeyFiles.value(0).KeptAsidePath,
                          kept);
                EXPECT_TRUE(saved && listWritten);
                EXPECT_TRUE(config.UnwrittenFiles().isEmpty());
            }
            if (saved) {
                EXPECT_TRUE(
                    Utf16BytesToText(dir.Read(kConfigName)).contains(pages + QStringLiteral("=8")));
            }
            if (listWritten) {
                EXPECT_EQ(dir.Read(listFile), TextToUtf16Bytes("https://weibo.com/2/B"));
            }
            EXPECT_TRUE(watchdog.Stop()) << "a step waited on the pipe";
        }
    }
    ProgramName.clear();
    SetProgramFolderForTesting(QString());
}

// A settings, value or fallback file that is there but cannot be read (a user's own file at
// mode 000, a value file whose folder "ini" is a file) is no missing file: it is said, no
// fallback stands in for a settings file, and nothing is ever written over it. A link to
// nothing loads as a missing file but is said too; a save goes through it where its target's
// folder is, and fails (said at close) where it is not.
TEST(ConfigStore, AFileThatCannotBeReadIsSaidAndNeverWrittenOverUnseen) {
    enum Place { Settings, ValueFile, Fallback };
    enum Fault { NoAccess, ThroughAFile, LinkToNothing, LinkIntoNoFolder };
    const struct Case {
        const char* what;
        Place place;
        Fault fault;
    } cases[] = {
        {"settings file at mode 000", Settings, NoAccess},
        {"value file at mode 000", ValueFile, NoAccess},
        {"fallback at mode 000", Fallback, NoAccess},
        {"value file under a file", ValueFile, ThroughAFile},
        {"settings file a link to nothing", Settings, LinkToNothing},
        {"settings file a link into no folder", Settings, LinkIntoNoFolder},
        {"value file a link to nothing", ValueFile, LinkToNothing},
        {"fallback a link to nothing", Fallback, LinkToNothing},
    };
    const QString section = QStringLiteral("主界面.采集设置");
    const QString pages = QStringLiteral("编辑框采集页数");
    const QString listKey = QStringLiteral("Velmar超级编辑框微博地址");
    const QString listFile = QStringLiteral("ini/[主界面.采集设置]Velmar超级编辑框微博地址");
    ProgramName = QStringLiteral("Velmar·Tarnwick");
    const QString fallbackName = ProgramName + ".ini";
    const QByteArray settingsBytes = Utf16File("[" + section + "]\r\n" + pages + "=7\r\n");
    const QByteArray listBytes = TextToUtf16Bytes("https://weibo.com/1/A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        SetProgramFolderForTesting(dir.Path());
        const QString odd = c.place == Settings    ? kConfigName
                            : c.place == ValueFile ? listFile
                                                   : fallbackName;
        // The fallback says 9: it is read only when no settings file is there at all.
        const QByteArray fallbackBytes = ("[" + section + "]\r\n" + pages + "=9\r\n").toUtf8();
        if (c.place != Fallback) {
            ASSERT_TRUE(dir.Write(fallbackName, fallbackBytes));
        }
        if (c.place == ValueFile) {
            ASSERT_TRUE(dir.Write(kConfigName, settingsBytes));
        } else {
            ASSERT_TRUE(dir.Write(listFile, listBytes));
        }
        QByteArray oddBytes = c.place == ValueFile  ? listBytes
                              : c.place == Settings ? settingsBytes
                                                    : fallbackBytes;
        const QString target =
            dir.File(c.fault == LinkIntoNoFolder ? "gone/elsewhere" : "elsewhere");
        switch (c.fault) {
        case NoAccess:
            ASSERT_TRUE(dir.Write(odd, oddBytes));
            ASSERT_EQ(::chmod(QFile::encodeName(dir.File(odd)).constData(), 0), 0);
            break;
        case ThroughAFile: // "ini" is a file: the path to the value file goes through it
            oddBytes = "not a folder";
            ASSERT_TRUE(dir.Write(QStringLiteral("ini"), oddBytes));
            break;
        case LinkToNothing:
        case LinkIntoNoFolder:
            QDir().mkpath(QFileInfo(dir.File(odd)).absolutePath());
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(dir.File(odd)).constData()),
                      0);
            break;
        }
        const bool link = c.fault == LinkToNothing || c.fault == LinkIntoNoFolder;
        const QString blocker = c.fault == ThroughAFile ? QStringLiteral("ini") : odd;
        const testsupport::EntryId before = IdOf(dir.File(blocker));

        rg_VelmarPeiZhiLei config;
        QString list, pagesRead;
        bool saved = false, listWritten = false;
        {
            testsupport::AsUnprivilegedUser user(dir.Path());
            ASSERT_TRUE(user.Ready());
            config.LoadFile(dir.File(kConfigName), 2);
            config.CurrentSection = section;
            list = config.ReadKeyFile(listKey, QString());
            pagesRead = config.GetText(pages, "-");
            config.SetText(pages, "8");
            saved = config.SaveFile() == 1;
            listWritten = config.WriteKeyFile(listKey, "https://weibo.com/2/B") == 1;
        }
        // Said: each where the start's message finds it.
        EXPECT_EQ(config.LoadedUnreadable, c.place == Settings && !link);
        EXPECT_EQ(config.MissingLinkTarget, c.place == Settings && link ? target : QString());
        EXPECT_EQ(config.UnreadFallbackPath, c.place == Fallback ? dir.File(odd) : QString());
        EXPECT_EQ(config.UnreadKeyFiles.size(), c.place == ValueFile ? 1 : 0);
        if (c.place == ValueFile) {
            EXPECT_EQ(config.UnreadKeyFiles.value(0).Path, dir.File(listFile));
            EXPECT_EQ(config.UnreadKeyFiles.value(0).MissingLinkTarget, link ? target : QString());
            EXPECT_TRUE(config.UnreadKeyFiles.value(0).KeptAsidePath.isEmpty());
        }
        EXPECT_EQ(list, c.place == ValueFile ? QString() : "https://weibo.com/1/A");
        // The fallback stands in only for a settings file with nothing under its name, which
        // a link to nothing is for the load.
        EXPECT_EQ(pagesRead, c.place == ValueFile ? "7" : c.place == Settings && link ? "9" : "-");

        // Nothing of a file that could not be read is written over; the rest is saved.
        const bool settingsLost = c.place == Settings && !link;
        const bool listLost = c.place == ValueFile && !link;
        EXPECT_EQ(saved, !settingsLost);
        EXPECT_EQ(listWritten, !listLost);
        QStringList unwritten;
        if (settingsLost) unwritten << dir.File(kConfigName);
        if (listLost) unwritten << dir.File(listFile);
        EXPECT_EQ(config.UnwrittenFiles(), unwritten);
        EXPECT_EQ(IdOf(dir.File(blocker)), before);
        if (!link) {
            // Its mode stayed (above); read back by any user, root or not.
            ::chmod(QFile::encodeName(dir.File(blocker)).constData(), 0600);
            EXPECT_EQ(dir.Read(blocker), oddBytes);
        }
        if (link && c.place != Fallback) {
            // Through the link, which stays, into the target's folder, made where missing.
            EXPECT_TRUE(S_ISLNK(IdOf(dir.File(odd)).mode));
            EXPECT_EQ(QFileInfo(target).isFile(), true);
            EXPECT_EQ(QFileInfo(dir.File(c.place == Settings ? kConfigName : listFile)).isFile(),
                      true);
        }
        if (saved) {
            EXPECT_TRUE(Utf16BytesToText(dir.Read(kConfigName)).contains(pages + "=8"));
        }
        if (listWritten) {
            EXPECT_EQ(dir.Read(listFile), TextToUtf16Bytes("https://weibo.com/2/B"));
        }
        const QStringList left =
            QDir(dir.Path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_FALSE(left.join(u' ').contains(QStringLiteral("无法读取")))
            << left.join(u' ').toStdString();
    }
    ProgramName.clear();
    SetProgramFolderForTesting(QString());
}

// A copy kept aside stands for the original only once it is on the disk: where the sync
// fails (a disk that cannot keep what was written), it is no copy, none is left, and the
// original is not written over. A later save on a disk that syncs keeps it and writes.
TEST(ConfigStore, ACopyThatCannotBeSyncedIsNotKeptAndTheOriginalStays) {
    TempDir dir;
    const QByteArray noise = NoiseBytes(4096);
    ASSERT_TRUE(dir.Write(kConfigName, noise));
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.LoadFile(dir.File(kConfigName), 2);
    ASSERT_TRUE(store.LoadedUnreadable);
    store.SetValue("s", "k", "v");
    int32_t saved = -1;
    if (!WithFailingSync([&] { saved = store.SaveFile(); }))
        GTEST_SKIP() << "no system call filter here";
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(store.KeptAsidePath.isEmpty());
    EXPECT_EQ(dir.Read(kConfigName), noise);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kConfigName});

    EXPECT_EQ(store.SaveFile(), 1);
    EXPECT_EQ(store.KeptAsidePath, dir.File(kConfigName + QStringLiteral(".无法读取")));
    EXPECT_EQ(dir.Read(kConfigName + QStringLiteral(".无法读取")), noise);
    EXPECT_EQ(dir.Read(kConfigName), Utf16File("[s]\r\nk=v\r\n"));
}

TEST(ConfigStore, ReadableFilesAreNotKeptAside) {
    const QByteArray files[] = {Utf16File("[a]\r\nk=v\r\n"),
                                Utf16File("[a]\r\nk=a\x1E\tb\r\n"),
                                Utf16File(QStringLiteral("[a]\r\nk=a") + QChar(1) + "b\r\n"),
                                Utf16File(""),
                                Utf16File("\r\n"),
                                QByteArray()};
    for (const QByteArray& bytes : files) {
        TempDir dir;
        ASSERT_TRUE(dir.Write(kConfigName, bytes));
        rg_VelmarNeiCunPeiZhiJiLei store;
        store.LoadFile(dir.File(kConfigName), 2);
        EXPECT_FALSE(store.LoadedUnreadable);
        store.SetValue("s", "k", "v");
        EXPECT_EQ(store.SaveFile(), 1);
        EXPECT_TRUE(store.KeptAsidePath.isEmpty());
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 1);
    }
}

TEST(ConfigStore, AFolderNamedInBytesThatAreNotUtf8IsKeptAsAValue) {
    // A save folder or favourite picked in the folder tree holds each stray byte of its name
    // as a lone low surrogate; such a value is the user's own setting, not a damaged file.
    const QString folder = QStringLiteral("/tmp/") + DecodeFileName("x\xFF\x80y");
    ASSERT_NE(EncodeFileName(folder), QFile::encodeName(folder));
    TempDir dir;
    {
        rg_VelmarNeiCunPeiZhiJiLei store;
        store.LoadFile(dir.File(kConfigName), 2);
        store.SetValue("主界面", "保存目录", folder);
        ASSERT_EQ(store.SaveFile(), 1);
    }
    rg_VelmarNeiCunPeiZhiJiLei store;
    store.LoadFile(dir.File(kConfigName), 2);
    EXPECT_FALSE(store.LoadedUnreadable);
    EXPECT_EQ(store.GetValue("主界面", "保存目录", QString()), folder);
    store.SetValue("s", "k", "v");
    EXPECT_EQ(store.SaveFile(), 1);
    EXPECT_TRUE(store.KeptAsidePath.isEmpty());
}

// An edit can hold any code units (a line edit takes NUL and lone surrogates from the
// clipboard). Whatever one text holds, the file written reads back as settings: the units
// no configuration file holds are left out of that text, everything else comes back as it
// was, and every other setting with it.
TEST(ConfigStore, AnyEditTextSavesToAFileThatReadsBack) {
    using namespace std::literals;
    const auto u = [](std::u16string_view units) {
        return QString::fromUtf16(units.data(), qsizetype(units.size()));
    };
    struct Case {
        const char* what;
        QString typed, readBack;
    };
    const Case cases[] = {
        {"NUL", u(u"a\0b\0"sv), "ab"},
        {"lone high surrogate",
         u(u"a\xD800"
           u"b"sv),
         "ab"},
        {"high surrogate at the end", u(u"ab\xDBFF"sv), "ab"},
        {"lone low surrogates below the byte range",
         u(u"a\xDC00"
           u"b\xDC7F"sv),
         "ab"},
        {"lone low surrogates above the byte range",
         u(u"a\xDD00"
           u"b\xDFFF"sv),
         "ab"},
        {"low before high", u(u"\xDE00\xD83D"sv), ""},
        {"bytes of a file name", u(u"/d/x\xDC80\xDCFF"sv), u(u"/d/x\xDC80\xDCFF"sv)},
        {"pairs", u(u"\U0001F600\U00010080"sv), u(u"\U0001F600\U00010080"sv)},
        {"line breaks", "a\r\nb\rc\nd\r\n\r", "a\r\nb\rc\nd\r\n\r"},
        {"INI syntax", QStringLiteral("=[主界面.采集设置]\r\n[x]\r\nk=v\r\n;c=1"),
         QStringLiteral("=[主界面.采集设置]\r\n[x]\r\nk=v\r\n;c=1")},
        {"blanks and controls", u(u" \t\x01\x7F "sv), u(u" \t\x01\x7F "sv)},
    };
    const QString save = QStringLiteral("主界面.保存设置");
    const QString collect = QStringLiteral("主界面.采集设置");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        {
            rg_VelmarPeiZhiLei config;
            config.LoadFile(dir.File(kConfigName), 2);
            config.CurrentSection = collect;
            config.SetBool(QStringLiteral("单选框点赞区"), true);
            config.SetText(QStringLiteral("编辑框采集页数"), "3");
            config.CurrentSection = save;
            config.SetText(QStringLiteral("编辑框保存目录"), "/data/out");
            config.SetText(QStringLiteral("编辑框保存模板"), c.typed);
            config.SetText(QStringLiteral("编辑框zz"), "after");
            ASSERT_EQ(config.SaveFile(), 1);
        }
        rg_VelmarPeiZhiLei config;
        config.LoadFile(dir.File(kConfigName), 2);
        EXPECT_FALSE(config.LoadedUnreadable);
        config.CurrentSection = save;
        // Compared by code units: a lone surrogate prints as U+FFFD.
        EXPECT_EQ(
            TextToUtf16Bytes(config.GetText(QStringLiteral("编辑框保存模板"), "-")).toHex(' '),
            TextToUtf16Bytes(c.readBack).toHex(' '));
        EXPECT_EQ(config.GetText(QStringLiteral("编辑框保存目录"), "-"), "/data/out");
        EXPECT_EQ(config.GetText(QStringLiteral("编辑框zz"), "-"), "after");
        config.CurrentSection = collect;
        EXPECT_TRUE(config.GetBool(QStringLiteral("单选框点赞区"), false));
        EXPECT_EQ(config.GetText(QStringLiteral("编辑框采集页数"), "-"), "3");
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{kConfigName});
    }
}

TEST(ConfigStore, UnwritableFilesAreNamedAndKeepTheirContent) {
    // The configuration file is a folder, "ini" is a file, or the disk is full: each file
    // that could not be written is named, and what it held before is still there.
    enum Fault { ConfigIsFolder, IniIsFile, DiskFull };
    for (Fault fault : {ConfigIsFolder, IniIsFile, DiskFull}) {
        SCOPED_TRACE(int(fault));
        TempDir dir;
        const QString path = dir.File(kConfigName);
        const QString valueFile = dir.File("ini/[主界面]地址");
        if (fault == ConfigIsFolder) {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        if (fault == IniIsFile) {
            ASSERT_TRUE(dir.Write("ini", "plain file"));
        }
        if (fault == DiskFull) {
            ASSERT_TRUE(dir.Write(kConfigName, Utf16File("[主界面]\r\nk=old\r\n")));
            ASSERT_TRUE(QDir().mkpath(dir.File("ini")));
            ASSERT_TRUE(dir.Write("ini/[主界面]地址", TextToUtf16Bytes("old list")));
        }
        rg_VelmarPeiZhiLei config;
        config.LoadFile(path, 2);
        config.CurrentSection = QStringLiteral("主界面");
        if (fault == DiskFull) SetWriteFaultForTesting([](const QString&) { return true; });
        config.SetText("k", "new");
        const int32_t keyResult = config.WriteKeyFile("地址", "new list");
        const int32_t saveResult = config.SaveFile();
        SetWriteFaultForTesting(nullptr);
        EXPECT_EQ(keyResult, fault == ConfigIsFolder ? 1 : 0);
        EXPECT_EQ(saveResult, fault == IniIsFile ? 1 : 0);
        QStringList expected;
        if (fault != IniIsFile) expected << path;
        if (fault != ConfigIsFolder) expected << valueFile;
        EXPECT_EQ(config.UnwrittenFiles(), expected);
        if (fault == IniIsFile) {
            EXPECT_EQ(dir.Read("ini"), "plain file");
        }
        if (fault == DiskFull) {
            EXPECT_EQ(dir.Read(kConfigName), Utf16File("[主界面]\r\nk=old\r\n"));
            EXPECT_EQ(dir.Read("ini/[主界面]地址"), TextToUtf16Bytes("old list"));
            // Once the disk has room again, the next writes go through and nothing is named.
            EXPECT_EQ(config.WriteKeyFile("地址", "new list"), 1);
            EXPECT_EQ(config.SaveFile(), 1);
            EXPECT_TRUE(config.UnwrittenFiles().isEmpty());
            EXPECT_EQ(dir.Read("ini/[主界面]地址"), TextToUtf16Bytes("new list"));
        }
    }
}
