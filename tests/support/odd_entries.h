#pragma once
// Entries under a file's name that are no file a program wrote: a named pipe, a link to an
// endless device, a folder, a sparse file above a size (no disk used), a link loop. Each leads
// only to what the test made in its own folder: the device is a node of its own beside the
// entry, never one of the machine's, so a write that wrongly goes through the link replaces
// nothing but the test's own node. And a watchdog that ends a wait on a pipe, so a test of a
// reader that would block fails instead of hanging.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

enum class OddEntry { Pipe, LinkToDevice, Folder, Oversize, LinkLoop };

// The device node a LinkToDevice entry at the path leads to: the test's own, beside it, with
// the numbers of the endless zero device.
inline QString DeviceNodeOf(const QString& path) {
    return path + QStringLiteral(".zero-device");
}

inline bool MakeDeviceNode(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The kinds this process can make. A device node needs the right to make one; without it the
// link to a device is left out (and said once), never made to lead to one of the machine's.
inline const std::vector<OddEntry>& OddEntries() {
    static const std::vector<OddEntry> kinds = [] {
        std::vector<OddEntry> all = {OddEntry::Pipe, OddEntry::LinkToDevice, OddEntry::Folder,
                                     OddEntry::Oversize, OddEntry::LinkLoop};
        QTemporaryDir probe;
        if (!probe.isValid() || !MakeDeviceNode(probe.filePath(QStringLiteral("node")))) {
            std::fprintf(stderr, "odd entries: no device node can be made here; the link to a "
                                 "device is skipped\n");
            std::erase(all, OddEntry::LinkToDevice);
        }
        return all;
    }();
    return kinds;
}

inline const char* OddEntryName(OddEntry kind) {
    switch (kind) {
    case OddEntry::Pipe:
        return "named pipe";
    case OddEntry::LinkToDevice:
        return "link to a device";
    case OddEntry::Folder:
        return "folder";
    case OddEntry::Oversize:
        return "oversize sparse file";
    case OddEntry::LinkLoop:
        return "link loop";
    }
    return "?";
}

// Makes the entry at the path (its folder made first); an oversize file gets `size` bytes, a
// link to a device leads to DeviceNodeOf(path), made first.
inline bool MakeOddEntry(OddEntry kind, const QString& path, qint64 size) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case OddEntry::Pipe:
        return ::mkfifo(name.constData(), 0644) == 0;
    case OddEntry::LinkToDevice:
        return MakeDeviceNode(DeviceNodeOf(path)) &&
               ::symlink(QFile::encodeName(DeviceNodeOf(path)).constData(), name.constData()) == 0;
    case OddEntry::Folder:
        return QDir().mkpath(path);
    case OddEntry::Oversize: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(size);
    }
    case OddEntry::LinkLoop:
        return ::symlink(name.constData(), name.constData()) == 0;
    }
    return false;
}

// The entry itself (links not followed), to tell that it moved whole and was not copied.
struct EntryId {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const EntryId&) const = default;
};
inline EntryId IdOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_mode};
}

// Watches the calling thread's next steps. If they have not ended (the watchdog's end)
// within the limit, it counts as hung, and the pipe at the path is opened for writing
// again and again, so that an open waiting on it returns and the test goes on to fail. Past
// a second limit the test program ends: a reader that never returns must not hold the run.
class PipeWatchdog {
public:
    explicit PipeWatchdog(const QString& pipe,
                          std::chrono::seconds limit = std::chrono::seconds(20))
        : pipe_(QFile::encodeName(pipe)), thread_([this, limit] { Watch(limit); }) {}
    ~PipeWatchdog() { Stop(); }
    // Ends the watch; true when the steps ended within the limit.
    bool Stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return !fired_;
    }

private:
    void Watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> guard(lock_);
        if (wake_.wait_for(guard, limit, [this] { return done_; })) return;
        fired_ = true;
        for (int i = 0; i < 600; ++i) {
            const int fd = ::open(pipe_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            if (wake_.wait_for(guard, std::chrono::milliseconds(50), [this] { return done_; }))
                return;
        }
        std::fprintf(stderr, "PipeWatchdog: the steps never ended\n");
        std::_Exit(3);
    }

    QByteArray pipe_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace testsupport
