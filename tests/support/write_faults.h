#pragma once
// Saves that fail as a user's world makes them fail, for the time an object lives: the disk
// full, and a file made read-only by a user who is not root (CI and this machine run the
// tests as root, who may write anything).
#include <QByteArray>
#include <QString>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/text_files.h"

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

// A file made read-only (mode 0444) by its owner, who is not root. The calling thread leaves
// root's power to write any file (CAP_DAC_OVERRIDE) for the time, so the file can neither be
// opened for writing nor cut. access() still answers for root, which would let a whole
// replace through a temporary file beside it go ahead where a user's is refused: that
// refusal comes from the write fault instead. Mode, power and fault come back at the end.
class ReadOnlyToAUser {
public:
    explicit ReadOnlyToAUser(const QString& path) : path_(EncodeFileName(path)) {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        less[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        dropped_ = ::syscall(SYS_capset, &header_, less) == 0;
        ready_ = dropped_ && ::chmod(path_.constData(), 0444) == 0;
        SetWriteFaultForTesting([path](const QString& written) { return written == path; });
    }
    ~ReadOnlyToAUser() {
        SetWriteFaultForTesting(nullptr);
        ::chmod(path_.constData(), 0644);
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    ReadOnlyToAUser(const ReadOnlyToAUser&) = delete;
    ReadOnlyToAUser& operator=(const ReadOnlyToAUser&) = delete;
    bool Ready() const { return ready_; }

private:
    QByteArray path_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
    bool ready_ = false;
};

} // namespace testsupport
