#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

#include "framework/base/stream.h"

// The program's display name, set by the start method before it loads the configuration;
// a load in mode 2 falls back to the file named by it.
extern QString ProgramName;

// The character that stands for CR LF inside stored configuration values (U+001E).
QString LineBreakMarkText();

namespace rg_Velmar_MingLingJi {

// Orders texts by UTF-16 code units (not by code points or locale).
struct CodeUnitLess {
    bool operator()(const QString& a, const QString& b) const;
};
using rg_WenBenDaoWenBenHaXiBiao = std::map<QString, QString, CodeUnitLess>;
using rg_WenBenDaoZhengShuHaXiBiao = std::map<QString, int32_t, CodeUnitLess>;

// in-memory configuration store: named sections of key/value texts, read from and written
// to one INI file (UTF-16LE with a byte-order mark)
class rg_VelmarNeiCunPeiZhiJiLei {
public:
    static constexpr const char* ClassName = "rg_Velmar_MingLingJi::rg_VelmarNeiCunPeiZhiJiLei";

    uint32_t Flags = 0;
    int32_t Tag = 0;
    // SHA-1 text of the content last loaded or successfully saved: the change test of SaveFile.
    QString ContentHash;
    QString FilePath;
    QString SpareText;
    int32_t SpareNumber = 0;
    QList<rg_WenBenDaoWenBenHaXiBiao> Sections;
    rg_WenBenDaoZhengShuHaXiBiao SectionIndex;
    // The most a configuration or value file may hold to be read. A line edit takes up to
    // 32767 * 1024 characters, so one such text alone makes a file of about 64 MiB; four
    // times that leaves room for it and the rest. A bigger file is none the program wrote in
    // any real use (a log or a disk image under the name) and is not read, so no file under
    // these names can fill the memory.
    static constexpr qint64 MaxFileBytes = qint64(256) << 20;

    // The file at FilePath was there but not read as a configuration file (unreadable, not
    // a regular file, larger than MaxFileBytes, not UTF-16 with its mark, or code units no
    // text file holds): its content is not in the store, so it is kept aside before
    // anything is written over it.
    bool LoadedUnreadable = false;
    // Where it was kept, once it was.
    QString KeptAsidePath;
    // The fallback file of mode 2 when it was there but not read: not a regular file (a
    // pipe, a device, a folder, a link to one of them, a link loop), larger than
    // MaxFileBytes, a link to nothing, or not readable (no access, an input/output error).
    // It is only ever read, so it stays as it is.
    QString UnreadFallbackPath;
    // FilePath was a symbolic link to nothing: the file it leads to. The load went on as for
    // a missing file; a save goes through the link and creates the file there.
    QString MissingLinkTarget;
    // The last save to FilePath failed (the file keeps its old content).
    bool LastSaveFailed = false;

    virtual ~rg_VelmarNeiCunPeiZhiJiLei() = default;

    // Replaces the contents by a file. Mode 0: UTF-16LE; 1: encoding detected and
    // converted; 2: UTF-16LE, and when the file is missing the first contents come from
    // ProgramName + ".ini" in the program's folder (encoding detected) while FilePath stays
    // the given path. Other modes read like 0. A missing file gives an empty store, and so
    // does one that is there but not read (see LoadedUnreadable). Returns 1.
    int32_t LoadFile(const QString& path, int32_t mode);
    // Writes the store when its content changed since the last load or save. An empty path
    // means FilePath, and then receives it. 1 when written or unchanged, 0 on failure (the
    // old file stays, and the next save tries again).
    int32_t SaveFile(QString& path);
    int32_t SaveFile() {
        QString path;
        return SaveFile(path);
    }
    // Keeps an unreadable file at FilePath under a new name beside it (FilePath +
    // ".无法读取", numbered when taken): a regular file is copied, anything else but a folder
    // is moved there whole (see KeepFileAside). 1 when kept or nothing needs keeping, 0 when
    // it could not be kept (SaveFile then leaves the file alone).
    int32_t KeepUnreadableAside();
    // Adds the sections and keys of an INI text (does not clear the store first).
    void ParseText(const QString& text);
    // The file's text without byte-order mark: non-empty sections and their keys in
    // code-unit order, every line ending in CR LF.
    void ToText(QString& out) const;
    int32_t SetValue(const QString& section, const QString& key, const QString& value);
    QString GetValue(const QString& section, const QString& key, const QString& def) const;
    void GetValueInto(QString& out, const QString& section, const QString& key,
                      const QString& def) const;
    bool HasSection(const QString& section) const { return SectionIndex.count(section) != 0; }

    // Object protocol. Containers compare by identity, so distinct stores are never equal.
    void CopyFrom(const rg_VelmarNeiCunPeiZhiJiLei& other) { *this = other; }
    void Reset() { *this = rg_VelmarNeiCunPeiZhiJiLei(); }
    bool IsEqual(const rg_VelmarNeiCunPeiZhiJiLei& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);

protected:
    rg_WenBenDaoWenBenHaXiBiao* FindSection(const QString& section);
    const rg_WenBenDaoWenBenHaXiBiao* FindSection(const QString& section) const;

    friend int32_t RemoveConfigEntry(rg_VelmarNeiCunPeiZhiJiLei&, const QString&, const QString&);
};

// configuration: a store with a current section, multi-line texts, booleans and per-key
// value files in the folder "ini" beside the configuration file
class rg_VelmarPeiZhiLei : public rg_VelmarNeiCunPeiZhiJiLei {
public:
    static constexpr const char* ClassName = "rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei";

    QString CurrentSection;
    int32_t SpareNumber2 = 0;
    // Value-file name -> 31-bit hash of the value last read from or written to it.
    rg_WenBenDaoZhengShuHaXiBiao KeyFileHashes;
    // Value files whose last write failed, by path (a later good write takes one off).
    QStringList UnwrittenKeyFiles;
    // A value file that was there but not read, since it is no regular file (a pipe, a
    // device, a folder, a link to one of them, a link loop), is larger than MaxFileBytes, or
    // could not be read (no access, a path through a file, an input/output error); or a link
    // to nothing. Its key read as the default. What is there is kept aside before anything is
    // written to its path, or the path is not written.
    struct UnreadFile {
        QString Path;
        QString KeptAsidePath;     // where it was kept, once it was
        QString MissingLinkTarget; // a link to nothing: the file a write creates through it
    };
    QList<UnreadFile> UnreadKeyFiles;

    // Texts that may hold CR LF (stored as U+001E so they fit on one line).
    QString GetText(const QString& key, const QString& def) const;
    int32_t SetText(const QString& key, const QString& value);
    // Booleans stored as "真" / "假"; any other stored text reads as false.
    bool GetBool(const QString& key, bool def) const;
    int32_t SetBool(const QString& key, bool value);
    // The key's value file: raw UTF-16LE, no byte-order mark. A missing file gives the
    // default, and so does one of UnreadKeyFiles; writing is skipped when the value's hash
    // is non-zero and unchanged.
    QString ReadKeyFile(const QString& key, const QString& def);
    int32_t WriteKeyFile(const QString& key, const QString& value);
    // Keeps each of UnreadKeyFiles aside that is not yet (see KeepFileAside). 1 when all
    // are kept or gone, 0 when one could not be kept (no write then goes to its path).
    int32_t KeepUnreadKeyFilesAside();
    // Where the key's value file lives; empty when the store has no folder to keep it in.
    QString KeyFilePath(const QString& key) const;
    QString KeyFileName(const QString& key) const;
    // The files that hold something other than what the store last tried to write to them:
    // FilePath after a failed save, then the value files of UnwrittenKeyFiles.
    QStringList UnwrittenFiles() const;

    void CopyFrom(const rg_VelmarPeiZhiLei& other) { *this = other; }
    void Reset() { *this = rg_VelmarPeiZhiLei(); }
    bool IsEqual(const rg_VelmarPeiZhiLei& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// Keeps what is at a path under a new name beside it (path + ".无法读取", numbered when
// taken), so that a write to the path costs nothing that was there. A regular file is
// copied; anything else is moved there whole with nothing read from it (a pipe, a device, a
// link to one of them or a link loop, all of which a write would replace or go through, and
// a file larger than the most that is read). A folder stays: no write replaces a folder.
// True when kept (keptAs then names where) or nothing is there to keep.
bool KeepFileAside(const QString& path, QString& keptAs);

// The keys of every section that passes the section tests, sections and keys in code-unit
// order; each non-empty test text applies. Clears `out` first; returns its count.
int32_t ListConfigKeys(const rg_VelmarNeiCunPeiZhiJiLei& config, QStringList& out,
                       const QString& keyContains, const QString& keyExcludes,
                       const QString& sectionEquals, const QString& sectionContains,
                       const QString& sectionExcludes);
// Removes a key, or with an empty key every entry of the section. 0 done, 1 no such
// section, 2 no such key.
int32_t RemoveConfigEntry(rg_VelmarNeiCunPeiZhiJiLei& config, const QString& section,
                          const QString& key);

} // namespace rg_Velmar_MingLingJi

using rg_Velmar_MingLingJi::rg_VelmarNeiCunPeiZhiJiLei;
using rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei;
