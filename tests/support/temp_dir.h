/*
 * Gives each test its own folder under the system temp path, made unique by the XXXXXX suffix and
 * removed with its contents when the object goes. Names passed to File, Write, Read and Exists are
 * relative to Path.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/tarnwick-test-XXXXXX")) {}
    bool IsValid() const { return dir_.isValid(); }
    // The folder, with a trailing "/".
    QString Path() const { return dir_.path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }
    bool Write(const QString& name, const QByteArray& bytes) const {
        QFile f(File(name));
        // Makes any subfolders in the name first, so "a/b.txt" can be written.
        QDir().mkpath(QFileInfo(f).absolutePath());
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QByteArray Read(const QString& name) const {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString& name) const { return QFile::exists(File(name)); }

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
