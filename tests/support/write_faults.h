#pragma once
// Saves that fail as a user's world makes them fail, for the time an object lives: the disk
// full, and a file made read-only by a user who is not root (CI and this machine run the
// tests as root, who may write anything).
#include <QByteArray>
#include <QString>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "support/unprivileged.h"

namespace testsupport {

// The disk full at a file size, for the whole process: no file grows past `bytes` (a write
// stops there and fails, as the program ignores the signal a file-size limit sends).
class DiskFullAt {
public:
    explicit DiskFullAt(qint64 bytes) {
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        rlimit small = saved_;
        small.rlim_cur = rlim_t(bytes);
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~DiskFullAt() {
        if (set_) ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;
    bool Ready() const { return set_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool set_ = false;
};

// A file made read-only (mode 0444) to a user who is not root: the calling thread becomes
// such a user (AsUnprivilegedUser, over the file's folder) for the time, so the file can
// neither be opened for writing, cut nor replaced. Mode and user come back at the end.
class ReadOnlyToAUser {
public:
    explicit ReadOnlyToAUser(const QString& path)
        : path_(EncodeFileName(path)), user_(path.left(path.lastIndexOf(QLatin1Char('/')))) {
        ready_ = user_.Ready() && ::chmod(path_.constData(), 0444) == 0;
    }
    ~ReadOnlyToAUser() {
        ::chmod(path_.constData(), 0644);
        user_.Restore();
    }
    ReadOnlyToAUser(const ReadOnlyToAUser&) = delete;
    ReadOnlyToAUser& operator=(const ReadOnlyToAUser&) = delete;
    bool Ready() const { return ready_; }

private:
    QByteArray path_;
    AsUnprivilegedUser user_;
    bool ready_ = false;
};

} // namespace testsupport
