#pragma once
// The output text of a collection run and the writing of it to its file after every page.
#include <QHash>
#include <QString>
#include <cstdint>
#include <utility>

// The lines of the current output file, joined by CR LF with none after the last. It only
// grows between clears; the generation changes at every clear, so a writer can tell a text
// that extends what it wrote from a new one.
class OutputText {
public:
    const QString& Text() const { return text_; }
    uint64_t Generation() const { return generation_; }
    void Clear() {
        text_.clear();
        ++generation_;
    }
    // Starts over from a text already on file: a new generation, as after a clear.
    void Restart(QString text) {
        text_ = std::move(text);
        ++generation_;
    }
    void AppendLine(const QString& line) {
        if (!text_.isEmpty()) text_ += QStringLiteral("\r\n");
        text_ += line;
    }

private:
    QString text_;
    uint64_t generation_ = 0;
};

// Writes an output text as a whole UTF-8 file behind the byte-order mark EF BB BF. The file
// after every write holds exactly the whole text. When the file on disk is still the one
// this writer last wrote and the text only grew since, just the new part is appended, so a
// page costs the same early and late in a long merged run; otherwise the file is replaced
// whole, atomically (a temporary file renamed over it), missing folders created. One writer
// serves one run and remembers every file it wrote, by the file itself rather than by the
// spelling of its path, so a file the run comes back to can be continued instead of replaced.
class OutputFileWriter {
public:
    // True when the file now holds the whole text; false when the write failed (the old
    // file is left as it was, or cut back to what this writer last wrote, and the next
    // write replaces it whole). A file this writer wrote stays its own after a failed write.
    bool Write(const QString& path, const OutputText& text);
    // Restarts the text from the file when this writer wrote it and it is still as the
    // writer left it: a post that comes again in a run keeps its lines. False, the text
    // untouched, for a file this writer never wrote (one of an earlier run is replaced) or
    // one changed since.
    bool Continue(const QString& path, OutputText& text);

private:
    struct FileStamp {
        int64_t size = -1;
        int64_t mtimeNs = 0;
        uint64_t inode = 0;
        uint64_t device = 0;
        bool operator==(const FileStamp& o) const {
            return size == o.size && mtimeNs == o.mtimeNs && inode == o.inode && device == o.device;
        }
        // The file itself, however its path is spelled.
        std::pair<uint64_t, uint64_t> Id() const { return {device, inode}; }
    };
    static bool Stamp(const QString& path, FileStamp& stamp);
    bool WriteWhole(const QString& path, const OutputText& text);
    bool Append(const QString& path, const OutputText& text);

    // Each file this writer wrote, as it left it, by its device and inode (one entry per
    // file, whatever the number of writes: a file replaced whole drops its old entry).
    QHash<std::pair<uint64_t, uint64_t>, FileStamp> written_;
    QString path_;
    uint64_t generation_ = 0;
    qsizetype writtenChars_ = -1; // -1: nothing of ours on disk to extend
    FileStamp stamp_;
};
