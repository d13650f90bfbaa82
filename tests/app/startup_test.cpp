/*
 * Checks the program's start: the built-in help text, binding of declared library functions,
 * failures when a library or function cannot be found (in process and as a real child process), a
 * settings file that is a named pipe, and a first start that reads a fallback settings file and
 * saves a new one on close. In-process tests build an rg_startup_class and call RunStartMethod,
 * which returns 1 when the start completes and -1 when it fails. They share global state
 * (ProgramName, GlobalConfig, the message box observer and the added function rows), which each
 * test clears before use or restores afterwards.
 */
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <sys/stat.h>

#include "app/maker.h"
#include "app/service_origin.h"
#include "app_fixture.h"
#include "core/charset.h"
#include "support/wait_until.h"

using apptest::AppTest;

// The expected text wraps MakerTutorialPage() and ServiceOrigin() in literal parts, with items
// separated by CRLF CRLF pairs, so the comparison fails on any change to wording or separators.
TEST(StartupTest, HelpTextHasItsItemsSeparatedByEmptyLinesAndEndsWithTipSeven) {
    const QString expected =
        QStringLiteral(
            "功能：输入具体的某条微博地址（有评论转发点赞的页面）采集下面的用户昵称、用户ID、"
            "评论内容、评论日期时间、用户主页等。\r\n\r\n视频教程：") +
        MakerTutorialPage() +
        QStringLiteral(
            "\r\n\r\n提示：\r\n\r\n1、2023年4月8日测试发现：评论区和点赞区每条微博只能采集 10 "
            "页；转发区可以采集更多，能不能采集全部看情况。\r\n\r\n2、点赞区没有日期时间和评论。"
            "\r\n\r\n3、在保存模板中，自由组合你要采集的数据。\r\n\r\n4、采集过程中已经自动保存到保"
            "存目录，并且已经自动去重。\r\n\r\n5、右击选择保存目录按钮，可以定位该目录。\r\n\r\n6、"
            "某条微博地址类似这样 ") +
        ServiceOrigin() +
        QStringLiteral("/5678901234/N7aBcDeFg\r\n\r\n7、目前而言，换页间隔秒没有设置的必要，当然"
                       "看实际情况。");
    EXPECT_EQ(BuiltInHelpText(), expected);
}

TEST(StartupTest, DeclaredFunctionsBindAndTheDigestRowsReallyHash) {
    BindDeclaredFunctions();
    // A row whose address stays null after binding is reported by its function name.
    for (const DeclaredFunction& row : DeclaredFunctionTable())
        EXPECT_NE(row.Address, nullptr) << row.Function.toStdString();
    const QByteArray data("The quick brown fox");
    // Both sides are hex of the same SHA-1 digest, and QByteArray::toHex yields lowercase, so the
    // bound routine must also produce lowercase hex.
    EXPECT_EQ(
        BoundSha1Hex(data),
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()));
}

// One failing case: the library to load, the function to find in it, and the exact description the
// error box must show.
struct BadRow {
    const char* library;
    const char* function;
    const char* description;
};

class StartupFailureTest : public AppTest, public ::testing::WithParamInterface<BadRow> {};

TEST_P(StartupFailureTest, ShowsTheErrorBoxAndEndsBeforeAnyWindow) {
    const BadRow row = GetParam();
    // Added before the start so that binding fails on this row; RemoveTestRowsForTesting takes it
    // out again so later tests bind normally.
    AddDeclaredFunctionForTesting(QString::fromUtf8(row.library), QString::fromUtf8(row.function));
    std::vector<ShownMessageBox> boxes;
    SetMessageBoxObserver([&](const ShownMessageBox& b) { boxes.push_back(b); });
    // Answering the box in advance keeps it from waiting for a user.
    PushNextMessageBoxAnswer(mb::IdOk);
    // Cleared so that a non-empty ProgramName afterwards would show the start went on past the
    // binding.
    ProgramName.clear();
    int result = 0;
    {
        // The block ends while the observer is still set, so any box shown while program is
        // destroyed is counted too.
        rg_startup_class program;
        result = RunStartMethod();
        EXPECT_FALSE(program.MainWindow.HasWindow());
    }
    SetMessageBoxObserver(nullptr);
    RemoveTestRowsForTesting();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(ProgramName.isEmpty()); // nothing after the binding ran
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("运行时异常"));
    EXPECT_TRUE(boxes[0].type & mb::IconError);
    // The box text joins a fixed prefix, the code -1 and the row's description.
    EXPECT_EQ(boxes[0].text, QStringLiteral("俘获到异常,代码值为: -1, 描述为: ") +
                                 QString::fromUtf8(row.description));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartupFailureTest,
    ::testing::Values(
        BadRow{"libtarnwick-missing.so.9", "Anything",
               "载入运行时所需要的外部动态链接库文件\"libtarnwick-missing.so.9\"失败!"},
        BadRow{"", "NoSuchFunctionAnywhere",
               "在外部动态链接库\"libc.so.6\"中未找到所需要的输出函数\"NoSuchFunctionAnywhere\"!"},
        // A path is never loaded, not even the program's own folder.
        BadRow{"./libc.so.6", "dlopen",
               "载入运行时所需要的外部动态链接库文件\"./libc.so.6\"失败!"}));

TEST(StartupProcessTest, AMissingLibraryEndsTheProgramWithStatus255) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tarnwick");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    testsupport::TempDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.Path());
    // The extra row uses the form library|function and names a library that cannot be loaded.
    env.insert(QStringLiteral("TARNWICK_TEST_EXTRA_FUNCTION_ROW"),
               QStringLiteral("libtarnwick-missing.so.9|Anything"));
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The start's -1 shows up as 255 because a process exit status keeps only the low eight bits.
    EXPECT_EQ(p.exitCode(), 255);
    // The same message as the in-process box must reach standard error.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("俘获到异常,代码值为: -1, 描述为: 载入运行时所需要的外"
                                             "部动态链接库文件\"libtarnwick-missing.so.9\"失败!")));
}

// The real program, with a named pipe that nobody writes as its settings file: the start
// does not wait on it; the window's start keeps it aside (and says so in a box that then
// waits for the user).
TEST(StartupProcessTest, ASettingsFileThatIsAPipeDoesNotHoldTheStart) {
    const QString built =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tarnwick");
    testsupport::TempDir folder;
    // A copy of its own, so that its folder, the program's folder, is the test's.
    const QString program = folder.File(QStringLiteral("tarnwick"));
    // The copy is given owner read, write and execute permissions so that it can be run.
    ASSERT_TRUE(QFile::copy(built, program));
    ASSERT_TRUE(
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString pipe = folder.File(QStringLiteral("软件配置.ini"));
    // Nothing ever writes to this FIFO, so opening it for reading would block, and that is the
    // wait the start must not make.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.Path());
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted());
    // The renamed path the start is expected to move the pipe to.
    const QByteArray kept = QFile::encodeName(pipe + QStringLiteral(".无法读取"));
    const bool keptAside = testsupport::WaitUntil(
        [&] {
            struct stat st {};
            // lstat checks the moved entry itself and does not follow a link, and it must still be
            // a FIFO.
            return ::lstat(kept.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
        },
        60000);
    // Sampled before the kill: the program should still be alive, held only by the box that waits
    // for a user.
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(keptAside) << "the start waited on the pipe";
    EXPECT_TRUE(running) << p.readAllStandardError().toStdString();
}

// With no settings file present, the start reads the file named after the program instead.
TEST_F(AppTest, StartReadsTheNamedFallbackFileAndTheFirstSaveWritesTheSettingsFile) {
    // The fallback in UTF-8 (its encoding is detected); no "软件配置.ini" yet.
    ASSERT_TRUE(dir.Write(QStringLiteral("Velmar·Tarnwick.ini"),
                          QStringLiteral("[主界面.保存设置]\r\n编辑框保存模板=#ID#=#昵称#\r\n"
                                         "[主界面.采集设置]\r\n编辑框采集页数=7\r\n")
                              .toUtf8()));
    // Reset so that every value the window shows can only have come from the fallback file.
    GlobalConfig.Reset();
    ProgramName.clear();
    {
        rg_startup_class program;
        ASSERT_EQ(RunStartMethod(), 1);
        EXPECT_EQ(ProgramName, QStringLiteral("Velmar·Tarnwick"));
        EXPECT_EQ(ProgramHelpText, BuiltInHelpText());
        rg_ZhuChuangKouLei& w = program.MainWindow;
        ASSERT_TRUE(w.HasWindow());
        EXPECT_EQ(w.TemplateEdit.Text(), QStringLiteral("#ID#=#昵称#"));
        EXPECT_EQ(w.PageCountEdit.Text(), QStringLiteral("7"));
        // The settings file does not exist until the window closes.
        EXPECT_FALSE(dir.Exists(QStringLiteral("软件配置.ini")));
        ASSERT_TRUE(w.Close());
    }
    const QByteArray saved = dir.Read(QStringLiteral("软件配置.ini"));
    // FF FE is the little-endian UTF-16 byte order mark, and the two bytes are skipped before
    // decoding the text.
    ASSERT_TRUE(saved.startsWith("\xFF\xFE"));
    const QString text = Utf16BytesToText(saved.mid(2));
    EXPECT_TRUE(text.contains(QStringLiteral("编辑框保存模板=#ID#=#昵称#\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[主界面.采集设置]\r\n")));
    // The fallback file is only ever read.
    EXPECT_TRUE(dir.Exists(QStringLiteral("Velmar·Tarnwick.ini")));
}
