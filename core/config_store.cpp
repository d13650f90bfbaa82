#include "core/config_store.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/charset.h"
#include "core/file_names.h"
#include "core/hash_text.h"
#include "core/line_reader.h"
#include "core/text_files.h"
#include "framework/base/hash.h"
#include "framework/base/paths.h"
#include "framework/base/program_folder.h"
#include "framework/base/pump.h"

QString ProgramName;

QString LineBreakMarkText() {
    return QString(QChar(0x1E));
}

namespace rg_Velmar_MingLingJi {

namespace {
using FileRead = RegularFileRead;
constexpr qint64 kMaxFileBytes = rg_VelmarNeiCunPeiZhiJiLei::MaxFileBytes;

// The one way every configuration, value and fallback file is read: a regular file of at
// most kMaxFileBytes whole, anything else not at all (never waited on).
FileRead ReadSettingsFile(const QString& path, QByteArray& out) {
    return ReadRegularFile(path, kMaxFileBytes, out);
}

// Renames without replacing anything at the new name.
bool RenameToNewName(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename so: the name is asked first.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// Syncs the folder that holds the name, so that the name's entry is on the disk.
bool SyncFolderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : name.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = SyncToDisk(fd);
    ::close(fd);
    return ok;
}

// A new file holding the bytes, on the disk with its name before this returns: the original
// is replaced next, and a crash in between must leave one of the two. False, with errno, when
// the name is taken or the write or a sync fails.
bool WriteNewFile(const QByteArray& name, const QByteArray& bytes) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteFully(fd, bytes.constData(), bytes.size()) && SyncToDisk(fd);
    if (::close(fd) != 0) ok = false;
    if (ok && SyncFolderOf(name)) return true;
    const int error = errno == EEXIST ? EIO : errno; // EEXIST would ask for another name
    ::unlink(name.constData());
    errno = error;
    return false;
}

// Detects the encoding of a file's bytes and gives them as UTF-16LE without a mark.
QByteArray DetectAndConvertToUtf16(QByteArray bytes) {
    int32_t bomLength = 0;
    const QString from = DetectEncoding(bytes, false, bomLength);
    ConvertEncoding(bytes, from, QStringLiteral("UTF-16"), bomLength);
    return bytes;
}

// The text of UTF-16LE bytes, all of them (an odd last byte is dropped).
QString TextFromUtf16Le(const QByteArray& bytes) {
    QString out(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData(), out.size(), out.data());
    return out;
}

// How many code units at i a configuration file holds as one: 2 for a surrogate pair, 1 for
// any other unit, 0 for one it never holds (NUL, or a surrogate without its other half). A
// lone low surrogate from U+DC80 to U+DCFF is a byte of a file name that is not UTF-8, held
// so (a save folder, a favourite), and counts as 1. The reader takes a 0 for damage, and
// the writer leaves such units out, so what it writes always reads back.
int HeldUnits(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 0;
    if (QChar::isLowSurrogate(c)) return c >= 0xDC80 && c <= 0xDCFF ? 1 : 0;
    return c == 0 ? 0 : 1;
}

// The text less the units a configuration file never holds; the text itself when it has none.
QString Storable(const QString& text) {
    qsizetype i = 0, n = 0;
    while (i < text.size() && (n = HeldUnits(text, i)) != 0)
        i += n;
    if (i == text.size()) return text;
    QString kept = text.left(i);
    while (i < text.size()) {
        n = HeldUnits(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        kept += QStringView(text).mid(i, n);
        i += n;
    }
    return kept;
}

// Whether UTF-16LE bytes read as a configuration file's text: the program writes its mark
// first, and the text holds only units a configuration file holds (a value may hold other
// controls a user typed); a text that is not blank has a section.
bool ReadsAsConfiguration(const QByteArray& bytes, bool needMark) {
    if (bytes.isEmpty()) return true;
    if (needMark && !bytes.startsWith("\xFF\xFE")) return false;
    if (bytes.size() % 2 != 0) return false;
    const QString text = TextFromUtf16Le(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
    bool blank = true, section = false;
    for (qsizetype i = 0, n = 0; i < text.size(); i += n) {
        n = HeldUnits(text, i);
        if (n == 0) return false;
        const char16_t c = text[i].unicode();
        if (c == u'[') section = true;
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') blank = false;
    }
    return blank || section;
}

const QString kTrue = QStringLiteral("真");
const QString kFalse = QStringLiteral("假");
const QString kCrLf = QStringLiteral("\r\n");
const QString kLineBreakMark = LineBreakMarkText();
const QString kDefaultStem = QStringLiteral("软件配置");

// A text-keyed map as its size, then each key and value.
template <class Map> void WriteMap(CObjectStream& s, const Map& m) {
    s.Write(int32_t(m.size()));
    for (const auto& [k, v] : m)
        s.WriteAll(k, v);
}
template <class Map> void ReadMap(CObjectStream& s, Map& m) {
    m.clear();
    int32_t n = 0;
    s.Read(n);
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        QString k;
        typename Map::mapped_type v{};
        s.ReadAll(k, v);
        if (s.Status() == 0) m[k] = v;
    }
}
} // namespace

bool CodeUnitLess::operator()(const QString& a, const QString& b) const {
    const std::u16string_view x(reinterpret_cast<const char16_t*>(a.utf16()), size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t*>(b.utf16()), size_t(b.size()));
    return x < y;
}

// --- store ------------------------------------------------------------------------------

int32_t rg_VelmarNeiCunPeiZhiJiLei::LoadFile(const QString& path, int32_t mode) {
    SectionIndex.clear();
    Sections.clear();
    FilePath = path;
    LoadedUnreadable = false;
    KeptAsidePath.clear();
    UnreadFallbackPath.clear();
    LastSaveFailed = false;
    MissingLinkTarget.clear();
    QByteArray bytes;
    const FileRead got = ReadSettingsFile(path, bytes);
    // A link to nothing loads as a missing file (a save creates its target), but is said.
    if (got == FileRead::LinkToNothing) MissingLinkTarget = LinkTargetOf(path);
    const bool missing = got == FileRead::Missing || got == FileRead::LinkToNothing;
    if (mode != 2 || !missing) {
        if (mode == 1) bytes = DetectAndConvertToUtf16(bytes);
        // Unreadable content is kept out of the store and its file out of harm's way.
        if (!missing && (got != FileRead::Read || !ReadsAsConfiguration(bytes, mode != 1))) {
            LoadedUnreadable = true;
            bytes.clear();
        }
    } else if (!ProgramName.isEmpty()) {
        const QString fallback = ProgramFolder() + ProgramName + QStringLiteral(".ini");
        const FileRead fallbackGot = ReadSettingsFile(fallback, bytes);
        if (fallbackGot == FileRead::Read) bytes = DetectAndConvertToUtf16(bytes);
        if (fallbackGot != FileRead::Read && fallbackGot != FileRead::Missing)
            UnreadFallbackPath = fallback;
    }
    if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
    ParseText(TextFromUtf16Le(bytes));
    ContentHash = Sha1Hex(bytes);
    return 1;
}

int32_t rg_VelmarNeiCunPeiZhiJiLei::SaveFile(QString& path) {
    QString text;
    ToText(text);
    const QByteArray bytes = TextToUtf16Bytes(text);
    const QString hash = Sha1Hex(bytes);
    // An empty hash means the digest failed: the content is unknown, so it is written.
    if (!hash.isEmpty() && hash == ContentHash) return 1;
    if (path.isEmpty()) path = FilePath;
    if (path.isEmpty()) return 0;
    const bool own = path == FilePath;
    // The hash is kept only once the file holds this content: a failed save must not make
    // the next save of the same content report success while the file is stale.
    const bool written = (!own || KeepUnreadableAside()) &&
                         WriteBytesToFile(path, QByteArray("\xFF\xFE", 2) + bytes);
    if (own) LastSaveFailed = !written;
    if (!written) return 0;
    if (own) LoadedUnreadable = false;
    ContentHash = hash;
    return 1;
}

int32_t rg_VelmarNeiCunPeiZhiJiLei::KeepUnreadableAside() {
    if (!LoadedUnreadable || !KeptAsidePath.isEmpty()) return 1;
    return KeepFileAside(FilePath, KeptAsidePath) ? 1 : 0;
}

void rg_VelmarNeiCunPeiZhiJiLei::ParseText(const QString& text) {
    rg_VelmarDouRuYiHangLei reader;
    reader.SetText(text, QString());
    rg_WenBenDaoWenBenHaXiBiao* section = nullptr;
    QString line;
    while (reader.LastIndex >= reader.Position) {
        reader.ReadLine(line);
        if (line.isEmpty()) continue;
        if (line.size() >= 2 && line.front() == QLatin1Char('[') &&
            line.back() == QLatin1Char(']')) {
            // The section exists from its header on, with keys or without.
            const QString name = line.mid(1, line.size() - 2);
            section = FindSection(name);
            if (!section) {
                Sections.append(rg_WenBenDaoWenBenHaXiBiao());
                SectionIndex[name] = int32_t(Sections.size() - 1);
                section = &Sections.last();
            }
            continue;
        }
        if (!section) continue; // lines before the first section
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        (*section)[line.left(eq)] = line.mid(eq + 1);
    }
}

void rg_VelmarNeiCunPeiZhiJiLei::ToText(QString& out) const {
    out.clear();
    out.reserve(qsizetype(SectionIndex.size()) * 50); // about 100 bytes per section
    // A snapshot of the index: handlers that run while messages are dispatched below
    // must not leave this loop on a stale iterator.
    const std::vector<std::pair<QString, int32_t>> names(SectionIndex.begin(), SectionIndex.end());
    for (const auto& [name, position] : names) {
        PumpPendingMessages(); // keep the window responsive while a large file is written
        if (position < 0 || position >= Sections.size()) continue;
        const rg_WenBenDaoWenBenHaXiBiao& keys = Sections.at(position);
        if (keys.empty()) continue;
        // Units the reader would take for damage are left out: one odd text must not cost
        // every other setting at the next start.
        out += QLatin1Char('[') + Storable(name) + QLatin1Char(']') + kCrLf;
        for (const auto& [key, value] : keys)
            out += Storable(key) + QLatin1Char('=') + Storable(value) + kCrLf;
    }
}

rg_WenBenDaoWenBenHaXiBiao* rg_VelmarNeiCunPeiZhiJiLei::FindSection(const QString& section) {
    const auto it = SectionIndex.find(section);
    if (it == SectionIndex.end() || it->second < 0 || it->second >= Sections.size()) return nullptr;
    return &Sections[it->second];
}

const rg_WenBenDaoWenBenHaXiBiao*
rg_VelmarNeiCunPeiZhiJiLei::FindSection(const QString& section) const {
    const auto it = SectionIndex.find(section);
    if (it == SectionIndex.end() || it->second < 0 || it->second >= Sections.size()) return nullptr;
    return &Sections.at(it->second);
}

int32_t rg_VelmarNeiCunPeiZhiJiLei::SetValue(const QString& section, const QString& key,
                                             const QString& value) {
    rg_WenBenDaoWenBenHaXiBiao* keys = FindSection(section);
    if (!keys) {
        Sections.append(rg_WenBenDaoWenBenHaXiBiao());
        SectionIndex[section] = int32_t(Sections.size() - 1);
        keys = &Sections.last();
    }
    (*keys)[key] = value;
    return 0;
}

QString rg_VelmarNeiCunPeiZhiJiLei::GetValue(const QString& section, const QString& key,
                                             const QString& def) const {
    QString out;
    GetValueInto(out, section, key, def);
    return out;
}

void rg_VelmarNeiCunPeiZhiJiLei::GetValueInto(QString& out, const QString& section,
                                              const QString& key, const QString& def) const {
    const rg_WenBenDaoWenBenHaXiBiao* keys = FindSection(section);
    if (keys) {
        const auto it = keys->find(key);
        if (it != keys->end()) {
            out = it->second;
            return;
        }
    }
    out = def;
}

void rg_VelmarNeiCunPeiZhiJiLei::SaveToStream(CObjectStream& s) const {
    s.WriteAll(ContentHash, FilePath, SpareText, SpareNumber);
    s.Write(int32_t(Sections.size()));
    for (const auto& m : Sections)
        WriteMap(s, m);
    WriteMap(s, SectionIndex);
}

void rg_VelmarNeiCunPeiZhiJiLei::LoadFromStream(CObjectStream& s) {
    s.ReadAll(ContentHash, FilePath, SpareText, SpareNumber);
    int32_t n = 0;
    s.Read(n);
    Sections.clear();
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        rg_WenBenDaoWenBenHaXiBiao m;
        ReadMap(s, m);
        Sections.append(std::move(m));
    }
    ReadMap(s, SectionIndex);
}

// --- configuration ------------------------------------------------------------------------

QString rg_VelmarPeiZhiLei::GetText(const QString& key, const QString& def) const {
    QString value;
    GetValueInto(value, CurrentSection, key, def);
    return value.replace(kLineBreakMark, kCrLf);
}

int32_t rg_VelmarPeiZhiLei::SetText(const QString& key, const QString& value) {
    QString stored = value;
    stored.replace(kCrLf, kLineBreakMark);
    SetValue(CurrentSection, key, stored);
    return 1;
}

bool rg_VelmarPeiZhiLei::GetBool(const QString& key, bool def) const {
    return GetValue(CurrentSection, key, def ? kTrue : kFalse) == kTrue;
}

int32_t rg_VelmarPeiZhiLei::SetBool(const QString& key, bool value) {
    SetValue(CurrentSection, key, value ? kTrue : kFalse);
    return 1;
}

QString rg_VelmarPeiZhiLei::KeyFileName(const QString& key) const {
    const QString stem = PathFileStem(FilePath);
    QString name = (stem == kDefaultStem ? QString() : stem) + QLatin1Char('[') + CurrentSection +
                   QLatin1Char(']') + key;
    // The name must stay one file inside the "ini" folder: "/" (and NUL, which would cut
    // the name short) are escaped, and "%" with them so that distinct keys keep distinct
    // files. A name holding "[" and "]" can never be "." or "..".
    QString safe;
    safe.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('%'))
            safe += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            safe += QStringLiteral("%2F");
        else if (c.unicode() == 0)
            safe += QStringLiteral("%00");
        else
            safe += c;
    }
    return safe;
}

QString rg_VelmarPeiZhiLei::KeyFilePath(const QString& key) const {
    const QString folder = PathFolder(FilePath);
    // Without a folder the value file would land in the file-system root.
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/ini/") + KeyFileName(key);
}

QString rg_VelmarPeiZhiLei::ReadKeyFile(const QString& key, const QString& def) {
    const QString name = KeyFileName(key);
    const QString path = KeyFilePath(key);
    QByteArray bytes;
    const FileRead got = ReadSettingsFile(path, bytes);
    const bool unread = got != FileRead::Read && got != FileRead::Missing;
    if (unread && std::none_of(UnreadKeyFiles.cbegin(), UnreadKeyFiles.cend(),
                               [&](const UnreadFile& f) { return f.Path == path; }))
        UnreadKeyFiles.append(
            {path, QString(), got == FileRead::LinkToNothing ? LinkTargetOf(path) : QString()});
    if ((got == FileRead::Missing || unread) && !def.isEmpty()) {
        KeyFileHashes[name] = int32_t(ByteBufferHash(TextToUtf16Bytes(def)));
        return def;
    }
    KeyFileHashes[name] = int32_t(ByteBufferHash(bytes));
    return TextFromUtf16Le(bytes);
}

int32_t rg_VelmarPeiZhiLei::WriteKeyFile(const QString& key, const QString& value) {
    const QString name = KeyFileName(key);
    const QByteArray bytes = TextToUtf16Bytes(value);
    const int32_t h = int32_t(ByteBufferHash(bytes));
    const auto known = KeyFileHashes.find(name);
    if (h != 0 && known != KeyFileHashes.end() && known->second == h) return 1;
    const QString path = KeyFilePath(key);
    if (path.isEmpty()) return 0;
    // What could not be read is kept before the path is written, or the path is not written.
    bool kept = true;
    for (UnreadFile& unread : UnreadKeyFiles)
        if (unread.Path == path && unread.KeptAsidePath.isEmpty())
            kept = KeepFileAside(path, unread.KeptAsidePath);
    // Remembered only once written, so a failed write is retried by the next one.
    if (!kept || !WriteBytesToFile(path, bytes)) {
        if (!UnwrittenKeyFiles.contains(path)) UnwrittenKeyFiles.append(path);
        return 0;
    }
    UnwrittenKeyFiles.removeAll(path);
    KeyFileHashes[name] = h;
    return 1;
}

int32_t rg_VelmarPeiZhiLei::KeepUnreadKeyFilesAside() {
    bool all = true;
    for (UnreadFile& unread : UnreadKeyFiles)
        if (unread.KeptAsidePath.isEmpty() && !KeepFileAside(unread.Path, unread.KeptAsidePath))
            all = false;
    return all ? 1 : 0;
}

QStringList rg_VelmarPeiZhiLei::UnwrittenFiles() const {
    QStringList files;
    if (LastSaveFailed) files << FilePath;
    return files + UnwrittenKeyFiles;
}

void rg_VelmarPeiZhiLei::SaveToStream(CObjectStream& s) const {
    rg_VelmarNeiCunPeiZhiJiLei::SaveToStream(s);
    s.WriteAll(CurrentSection, SpareNumber2);
    WriteMap(s, KeyFileHashes);
}

void rg_VelmarPeiZhiLei::LoadFromStream(CObjectStream& s) {
    rg_VelmarNeiCunPeiZhiJiLei::LoadFromStream(s);
    s.ReadAll(CurrentSection, SpareNumber2);
    ReadMap(s, KeyFileHashes);
}

// --- process configuration helpers ------------------------------------------------------

bool KeepFileAside(const QString& path, QString& keptAs) {
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return errno == ENOENT; // gone: nothing to lose
    QByteArray bytes;
    const FileRead got = ReadSettingsFile(path, bytes);
    // What cannot be read cannot be copied, so it must not be written over.
    if (got == FileRead::Failed) return false;
    // Gone meanwhile, or a link to nothing: a write goes through the link, which stays.
    if (got == FileRead::Missing || got == FileRead::LinkToNothing) return true;
    if (got == FileRead::NotRegular && ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    const QString stem = path + QStringLiteral(".无法读取");
    for (int n = 1; n <= 1000; ++n) {
        const QString target = n == 1 ? stem : stem + QString::number(n);
        const QByteArray targetName = EncodeFileName(target);
        const bool kept = got == FileRead::Read ? WriteNewFile(targetName, bytes)
                                                : RenameToNewName(name, targetName);
        if (kept) {
            // A move takes nothing from the entry; its new name is synced where it can be.
            if (got != FileRead::Read) SyncFolderOf(targetName);
            keptAs = target;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

int32_t ListConfigKeys(const rg_VelmarNeiCunPeiZhiJiLei& config, QStringList& out,
                       const QString& keyContains, const QString& keyExcludes,
                       const QString& sectionEquals, const QString& sectionContains,
                       const QString& sectionExcludes) {
    out.clear();
    for (const auto& [name, position] : config.SectionIndex) {
        if (!sectionEquals.isEmpty() && sectionEquals != name) continue;
        if (!sectionContains.isEmpty() && !name.contains(sectionContains)) continue;
        if (!sectionExcludes.isEmpty() && name.contains(sectionExcludes)) continue;
        if (position < 0 || position >= config.Sections.size()) continue;
        for (const auto& [key, value] : config.Sections.at(position)) {
            const bool containsOk =
                keyContains.isEmpty() || (!key.isEmpty() && key.contains(keyContains));
            const bool excludesOk =
                keyExcludes.isEmpty() || key.isEmpty() || !key.contains(keyExcludes);
            if (containsOk && excludesOk) out.append(key);
        }
    }
    return int32_t(out.size());
}

int32_t RemoveConfigEntry(rg_VelmarNeiCunPeiZhiJiLei& config, const QString& section,
                          const QString& key) {
    const auto it = config.SectionIndex.find(section);
    if (it == config.SectionIndex.end()) return 1;
    rg_WenBenDaoWenBenHaXiBiao* keys = config.FindSection(section);
    if (key.isEmpty()) {
        if (keys) keys->clear(); // the emptied map stays in Sections without a name
        config.SectionIndex.erase(it);
        return 0;
    }
    if (!keys) return 2;
    const auto k = keys->find(key);
    if (k == keys->end()) return 2;
    keys->erase(k);
    return 0;
}

} // namespace rg_Velmar_MingLingJi
