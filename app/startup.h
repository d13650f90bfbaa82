#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/main_window.h"

// The framework's exception: a numeric code and a description.
struct CRuntimeException {
    int32_t Code = 0;
    QString Description;
};

// Shown by the banner's usage-notes link; filled by the start method.
extern QString ProgramHelpText;
// The built-in help text: its items separated by an empty line, nothing after the last.
QString BuiltInHelpText();

// One library function the program binds by name at start. An empty library name means
// the previous row's library.
struct DeclaredFunction {
    QString Library;
    QString Function;
    void* Address = nullptr;
};
// The rows, in binding order.
QList<DeclaredFunction>& DeclaredFunctionTable();
// Binds every row through the system's library search (never from the program's folder).
// A library that cannot be loaded or a function it lacks throws CRuntimeException -1.
void BindDeclaredFunctions();
// Test hook: one more row at the end of the table (and forgetting it again).
void AddDeclaredFunctionForTesting(const QString& library, const QString& function);
void RemoveTestRowsForTesting();
// The descriptions of the two binding failures.
QString LibraryLoadFailureText(const QString& library);
QString MissingFunctionText(const QString& library, const QString& function);
// SHA-1 of the bytes as 40 lower-case hex digits through the bound digest functions;
// empty when they are not bound.
QString BoundSha1Hex(const QByteArray& bytes);

// The program object: holds the main window for the whole run.
class rg_startup_class {
public:
    rg_startup_class();
    ~rg_startup_class();
    rg_startup_class(const rg_startup_class&) = delete;
    rg_startup_class& operator=(const rg_startup_class&) = delete;

    // Binds the functions, sets the name and help text, opens the configuration and
    // creates the main window. 1 when it ran to its end.
    int Start();

    rg_ZhuChuangKouLei MainWindow;
};

// The program object of the process (null when none exists).
rg_startup_class* ProgramObject();

// Runs the start method of the program object under a catch-all (unless a debugger is
// attached). An escaping exception shows the start-up error box and gives -1, the
// process's exit code; otherwise the start method's result.
int RunStartMethod();
// The error box texts for the framework's exception and for any other.
QString StartupExceptionText(const CRuntimeException& e);
QString UnmanagedExceptionText();
