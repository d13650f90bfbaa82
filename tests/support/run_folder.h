#pragma once
// One temporary folder for a whole test program, under the system's: every temporary folder
// a test makes lies inside it (TMPDIR points there), and so does the home folder the program
// and what it starts see (HOME and the XDG folders under it), so that nothing a test does
// reaches the machine's user's own files: caches, settings, the trash, the browser engine's
// certificate store. It goes, with whatever is left in it, when the program ends. The
// browser engine writes a profile's storage when the application ends, after the test that
// made its folder has removed it; without this, each run would leave such folders behind.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdlib>
#include <sys/stat.h>

namespace testsupport {

class RunFolder {
public:
    RunFolder() {
        const QByteArray parent =
            qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        QByteArray name = parent + "/tarnwick-tests-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) return; // the tests use the system's folder
        // Passable to the other user some tests take on, as the system's folder is; each
        // test's own folder inside decides who may read it.
        ::chmod(name.constData(), 0711);
        path_ = QString::fromLocal8Bit(name);
        qputenv("TMPDIR", name);
        const QByteArray home = name + "/home";
        if (::mkdir(home.constData(), 0700) == 0) {
            qputenv("HOME", home);
            // Named outright: some libraries (the GL driver's shader cache) find the home
            // folder from the user database, not from HOME.
            qputenv("XDG_DATA_HOME", home + "/.local/share");
            qputenv("XDG_CONFIG_HOME", home + "/.config");
            qputenv("XDG_CACHE_HOME", home + "/.cache");
        }
    }
    ~RunFolder() {
        if (!path_.isEmpty()) QDir(path_).removeRecursively();
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    QString path_;
};

} // namespace testsupport
