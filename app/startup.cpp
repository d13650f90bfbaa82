/*
 * Starts the program. It binds the functions listed in a table from system libraries, builds the
 * help text, loads the configuration and shows the main window, and turns any start failure into a
 * message and a return code. BindDeclaredFunctions fills in each row's address, which Bound and
 * BoundSha1Hex later look up by name, so hashing gives nothing before binding. The startup object
 * registers itself when constructed, so RunStartMethod can find it. Tests append rows to the table
 * and remove them again around binding.
 */
#include "app/startup.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <dlfcn.h>
#include <map>

#include "app/maker.h"
#include "app/service_origin.h"
#include "core/config_store.h"
#include "framework/base/dynlib.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "framework/gui/gui_app.h"
#include "widgets/control_binding.h"

// Filled by Start from BuiltInHelpText.
QString ProgramHelpText;

namespace {
// Set by the startup object's constructor and cleared by its destructor. While it is null,
// RunStartMethod returns 0 without starting anything.
rg_startup_class* g_program = nullptr;
// Counts the rows the testing hooks appended at the table's end, so that only those rows are
// removed again.
int g_testRows = 0;

// The libraries bound at start stay open for the whole run.
std::map<QString, DynamicLibrary>& OpenLibraries() {
    // Keyed by library name, so each library is opened once, however many rows name it.
    static std::map<QString, DynamicLibrary> libraries;
    return libraries;
}

QList<DeclaredFunction> MakeTable() {
    // The program's digest (SHA-1) comes from libcrypto's EVP functions; the thread, library
    // and mount-table functions from the C library. The window, timer, key-state, drop and
    // shell functions have no row: Qt and the desktop services stand for them, and a shell
    // is never used to open anything. Handles need no closing call, and a code-pointer
    // test has no sound counterpart.
    const char* rows[][2] = {
        {"libcrypto.so.3", "EVP_MD_CTX_free"},
        {"", "EVP_DigestInit_ex"},
        {"", "EVP_DigestFinal_ex"},
        {"", "EVP_MD_CTX_reset"},
        {"", "EVP_DigestUpdate"},
        {"", "EVP_MD_CTX_new"},
        {"", "EVP_sha1"},
        {"libc.so.6", "getmntent"},
        {"", "dlsym"},
        {"", "dlclose"},
        {"", "dlopen"},
        {"", "pthread_create"},
        {"", "readlink"},
    };
    // Every address starts null until BindDeclaredFunctions fills it. A row with an empty library
    // uses the last library named above it, so the six rows after libcrypto.so.3 are looked up
    // there and the five after libc.so.6 in the C library.
    QList<DeclaredFunction> table;
    for (const auto& r : rows)
        table.append({QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), nullptr});
    return table;
}

bool DebuggerAttached() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = status.readAll().split('\n');
    // Only the TracerPid line counts, read after its ten-character label, and any value but 0
    // means a tracer is attached. A missing line or an unreadable file reads as no tracer.
    for (const QByteArray& line : lines)
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed() != "0";
    return false;
}

void* Bound(const char* function) {
    // The first row with that function name wins. The result is null when no row has the name or
    // the row is not yet bound.
    for (const DeclaredFunction& row : DeclaredFunctionTable())
        if (row.Function == QLatin1String(function)) return row.Address;
    return nullptr;
}

QString ExamplePostAddress() {
    // Built on the current origin, so the help text follows an overridden service origin.
    return ServiceOrigin() + QStringLiteral("/5678901234/N7aBcDeFg");
}
} // namespace

QString BuiltInHelpText() {
    const QStringList items = {
        QStringLiteral("功能：输入具体的某条微博地址（有评论转发点赞的页面）采集下面的用户昵称、"
                       "用户ID、评论内容、评论日期时间、用户主页等。"),
        QStringLiteral("视频教程：") + MakerTutorialPage(),
        QStringLiteral("提示："),
        QStringLiteral("1、2023年4月8日测试发现：评论区和点赞区每条微博只能采集 10 "
                       "页；转发区可以采集更多，能不能采集全部看情况。"),
        QStringLiteral("2、点赞区没有日期时间和评论。"),
        QStringLiteral("3、在保存模板中，自由组合你要采集的数据。"),
        QStringLiteral("4、采集过程中已经自动保存到保存目录，并且已经自动去重。"),
        QStringLiteral("5、右击选择保存目录按钮，可以定位该目录。"),
        QStringLiteral("6、某条微博地址类似这样 ") + ExamplePostAddress(),
        QStringLiteral("7、目前而言，换页间隔秒没有设置的必要，当然看实际情况。"),
    };
    return items.join(QStringLiteral("\r\n\r\n"));
}

QList<DeclaredFunction>& DeclaredFunctionTable() {
    // Built on first use. Rows appended later go to its end and are bound along with the rest.
    static QList<DeclaredFunction> table = MakeTable();
    return table;
}

void AddDeclaredFunctionForTesting(const QString& library, const QString& function) {
    DeclaredFunctionTable().append({library, function, nullptr});
    ++g_testRows;
}

void RemoveTestRowsForTesting() {
    // Removes from the end, so it relies on nothing else having been appended after the test rows.
    for (; g_testRows > 0; --g_testRows)
        DeclaredFunctionTable().removeLast();
}

QString LibraryLoadFailureText(const QString& library) {
    return QStringLiteral("载入运行时所需要的外部动态链接库文件\"%1\"失败!").arg(library);
}

QString MissingFunctionText(const QString& library, const QString& function) {
    return QStringLiteral("在外部动态链接库\"%1\"中未找到所需要的输出函数\"%2\"!")
        .arg(library, function);
}

void BindDeclaredFunctions() {
    // Carries the last named library over to the following rows whose library is empty.
    QString library;
    for (DeclaredFunction& row : DeclaredFunctionTable()) {
        if (!row.Library.isEmpty()) {
            library = row.Library;
            auto& open = OpenLibraries();
            if (open.find(library) == open.end()) {
                DynamicLibrary lib;
                // Only the system's search: a name with a path part (the program's folder or
                // any other) is never loaded.
                if (library.contains(QLatin1Char('/')) || !lib.Open(library))
                    throw CRuntimeException{-1, LibraryLoadFailureText(library)};
                open.emplace(library, std::move(lib));
            }
        }
        // If the first row had no library, the name would be empty, nothing would be found, and
        // the row would fail as a missing function.
        const auto it = OpenLibraries().find(library);
        void* address = it == OpenLibraries().end()
                            ? nullptr
                            : it->second.Symbol(row.Function.toLatin1().constData());
        // The first failure throws, leaving every later row unbound.
        if (!address) throw CRuntimeException{-1, MissingFunctionText(library, row.Function)};
        row.Address = address;
    }
}

QString BoundSha1Hex(const QByteArray& bytes) {
    using CtxNew = void* (*)();
    using CtxFree = void (*)(void*);
    using Md = const void* (*)();
    using Init = int (*)(void*, const void*, void*);
    using Update = int (*)(void*, const void*, size_t);
    using Final = int (*)(void*, unsigned char*, unsigned int*);
    auto ctxNew = reinterpret_cast<CtxNew>(Bound("EVP_MD_CTX_new"));
    auto ctxFree = reinterpret_cast<CtxFree>(Bound("EVP_MD_CTX_free"));
    auto sha1 = reinterpret_cast<Md>(Bound("EVP_sha1"));
    auto init = reinterpret_cast<Init>(Bound("EVP_DigestInit_ex"));
    auto update = reinterpret_cast<Update>(Bound("EVP_DigestUpdate"));
    auto final = reinterpret_cast<Final>(Bound("EVP_DigestFinal_ex"));
    // If any of the six functions is unbound, whether before binding or after a failed bind, the
    // result is the empty text.
    if (!ctxNew || !ctxFree || !sha1 || !init || !update || !final) return {};
    void* ctx = ctxNew();
    if (!ctx) return {};
    // Room beyond the largest EVP digest. SHA-1 fills 20 bytes, so the result is 40 hex
    // characters.
    unsigned char digest[64];
    unsigned int length = 0;
    // The chain stops at the first step that does not return 1, and the context is freed either
    // way.
    const bool ok = init(ctx, sha1(), nullptr) == 1 &&
                    update(ctx, bytes.constData(), size_t(bytes.size())) == 1 &&
                    final(ctx, digest, &length) == 1;
    ctxFree(ctx);
    if (!ok) return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

rg_startup_class::rg_startup_class() {
    g_program = this;
}

rg_startup_class::~rg_startup_class() {
    // Clears the pointer only while it still names this object, so another startup object
    // registered later stays registered.
    if (g_program == this) g_program = nullptr;
}

int rg_startup_class::Start() {
    // Binding comes first, so a missing library or function throws before any settings are read or
    // any window is shown, and RunStartMethod reports it.
    BindDeclaredFunctions();
    ProgramName = QStringLiteral("Velmar·Tarnwick");
    ProgramHelpText = BuiltInHelpText();
    GlobalConfig.LoadFile(ProgramFolder() + QStringLiteral("软件配置.ini"), 2);
    MainWindow.CreateAndShow();
    return 1;
}

rg_startup_class* ProgramObject() {
    return g_program;
}

QString StartupExceptionText(const CRuntimeException& e) {
    return QStringLiteral("俘获到异常,代码值为: %1, 描述为: %2").arg(e.Code).arg(e.Description);
}

QString UnmanagedExceptionText() {
    return QStringLiteral("程序在运行时抛出了未被管理的异常");
}

namespace {
int FailStart(const QString& text) {
    // Also on the error stream, for starts without a desktop to show the box on.
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    ShowMessageBox(text, QStringLiteral("运行时异常"), mb::Ok | mb::IconError, nullptr, true);
    return -1;
}
} // namespace

int RunStartMethod() {
    rg_startup_class* program = ProgramObject();
    if (!program) return 0;
    // With a tracer attached, exceptions from Start are not caught here and reach the tracer.
    if (DebuggerAttached()) return program->Start();
    try {
        return program->Start();
    } catch (const CRuntimeException& e) {
        // Both reported failures show their text and return -1.
        return FailStart(StartupExceptionText(e));
    } catch (const std::bad_alloc&) {
        return -1; // out of memory: no message
    } catch (...) {
        return FailStart(UnmanagedExceptionText());
    }
}
