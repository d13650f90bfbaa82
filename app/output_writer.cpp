#include "app/output_writer.h"

#include <QFile>
#include <sys/stat.h>

#include "core/text_files.h"

bool OutputFileWriter::Stamp(const QString& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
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

bool OutputFileWriter::WriteWhole(const QString& path, const OutputText& text) {
    writtenChars_ = -1;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.Text().toUtf8();
    if (!WriteBytesToFile(path, bytes)) return false;
    FileStamp stamp;
    if (!Stamp(path, stamp) || stamp.size != bytes.size())
        return true; // written, not ours to extend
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
    QFile file(path);
    const qint64 oldSize = stamp_.size;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
              file.write(tail) == tail.size() && file.flush();
    if (!ok) {
        // Take the partial tail off again, then let the next write replace the file whole.
        if (file.isOpen()) file.resize(oldSize);
        file.close();
        writtenChars_ = -1;
        return WriteWhole(path, text);
    }
    file.close();
    FileStamp stamp;
    if (!Stamp(path, stamp) || stamp.size != oldSize + tail.size()) {
        writtenChars_ = -1;
        return WriteWhole(path, text);
    }
    writtenChars_ = text.Text().size();
    stamp_ = stamp;
    return true;
}
