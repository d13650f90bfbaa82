#include "app/output_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/text_files.h"

bool OutputFileWriter::Stamp(const QString& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) != 0) return false;
    stamp.size = int64_t(st.st_size);
    stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = uint64_t(st.st_ino);
    stamp.device = uint64_t(st.st_dev);
    return true;
}

bool OutputFileWriter::Write(const QString& path, const OutputText& text) {
    if (writtenChars_ >= 0 && path == path_ && text.Generation() == generation_ &&
        text.Text().size() >= writtenChars_) {
        FileStamp now;
        if (Stamp(path, now) && now == stamp_) return Append(path, text);
    }
    return WriteWhole(path, text);
}

bool OutputFileWriter::Continue(const QString& path, OutputText& text) {
    // Known by the file it names: the same folder may be typed another way ("out/.", "//out",
    // a link to it) when the post comes again.
    FileStamp now;
    if (!Stamp(path, now)) return false;
    const auto known = written_.constFind(now.Id());
    if (known == written_.cend() || !(now == *known)) return false;
    // Read only as the regular file this writer left, never waited on, and still that file
    // once read.
    QByteArray bytes;
    FileStamp after;
    if (ReadRegularFile(path, now.size, bytes) != RegularFileRead::Read ||
        bytes.size() != now.size || !Stamp(path, after) || !(after == now) ||
        !bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    text.Restart(QString::fromUtf8(QByteArrayView(bytes).sliced(3)));
    // The next write replaces the file whole with the text as read back and what follows.
    writtenChars_ = -1;
    return true;
}

bool OutputFileWriter::WriteWhole(const QString& path, const OutputText& text) {
    writtenChars_ = -1;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.Text().toUtf8();
    // The file this write replaces, if any: a new file takes its place.
    FileStamp old;
    const bool replaces = Stamp(path, old);
    // A failed write leaves the file as it was, so what is known of it still holds.
    if (!WriteBytesToFile(path, bytes)) return false;
    if (replaces) written_.remove(old.Id());
    FileStamp stamp;
    if (!Stamp(path, stamp) || stamp.size != bytes.size()) {
        written_.remove(stamp.Id());
        return true; // written, not ours to extend
    }
    written_.insert(stamp.Id(), stamp);
    path_ = path;
    generation_ = text.Generation();
    writtenChars_ = text.Text().size();
    stamp_ = stamp;
    return true;
}

bool OutputFileWriter::Append(const QString& path, const OutputText& text) {
    // New text begins at a line boundary, so its UTF-8 form is the tail of the whole text's.
    const QByteArray tail = QStringView(text.Text()).mid(writtenChars_).toUtf8();
    if (tail.isEmpty()) return true;
    const QByteArray native = EncodeFileName(path);
    const int64_t oldSize = stamp_.size;
    // One unbuffered write of the whole page, so a failure cannot leave a part of it behind
    // that the checks below do not see.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool ok = fd >= 0 && WriteFully(fd, tail.constData(), tail.size());
    FileStamp stamp;
    if (fd >= 0) ::close(fd);
    if (ok && Stamp(path, stamp) && stamp.size == oldSize + tail.size()) {
        writtenChars_ = text.Text().size();
        stamp_ = stamp;
        written_.insert(stamp.Id(), stamp);
        return true;
    }
    // A failed or short append: back to the last whole page first, so the file never ends
    // in a cut line; then one attempt to replace it whole. A file the append left untouched
    // (one that could not be opened, as a read-only file, which cannot be cut back either)
    // or that is cut back stays this writer's own: the run continues it when the post comes
    // again.
    writtenChars_ = -1;
    if (!Stamp(path, stamp) || !(stamp == stamp_)) {
        if (::truncate(native.constData(), off_t(oldSize)) == 0 && Stamp(path, stamp) &&
            stamp.Id() == stamp_.Id() && stamp.size == oldSize)
            written_.insert(stamp.Id(), stamp);
        else
            written_.remove(stamp_.Id());
    }
    return WriteWhole(path, text);
}
