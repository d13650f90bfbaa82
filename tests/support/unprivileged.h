#pragma once
// A user who is not root, for tests of files such a user may not read: root reads a file of
// mode 000, and CI runs as root. When the process is root, the calling thread alone becomes
// user and group 65534 while an AsUnprivilegedUser lives; the saved user stays root, so its
// end takes the rights back. The credentials change by raw system calls: the C library's
// calls would change every thread of the process. A process that is not root already runs as
// such a user and changes nothing.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class AsUnprivilegedUser {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;

    // folder: the test's own folder, handed with all it holds to that user first (links
    // themselves, never what they lead to), so that the user can work in it.
    explicit AsUnprivilegedUser(const QString& folder) {
        if (::geteuid() != 0) {
            ready_ = true;
            return;
        }
        const QByteArray root = QFile::encodeName(folder);
        const auto give = [](const char* path, const struct stat*, int, struct FTW*) {
            return ::lchown(path, kUser, kGroup);
        };
        if (::nftw(root.constData(), give, 16, FTW_PHYS) != 0) return;
        groups_.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        if (::getgroups(int(groups_.size()), groups_.data()) < 0) return;
        if (::getresgid(&rgid_, &egid_, &sgid_) != 0) return;
        changed_ = true; // from here on the end puts everything back
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
            ::syscall(SYS_setresgid, kGroup, kGroup, kGroup) != 0 ||
            ::syscall(SYS_setresuid, kUser, kUser, 0) != 0) {
            Restore();
            return;
        }
        ready_ = ::geteuid() == kUser && ::getuid() == kUser;
    }
    ~AsUnprivilegedUser() { Restore(); }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

    // The thread runs as a user who is not root.
    bool Ready() const { return ready_; }
    // Root again (when it was), before the object's end.
    void Restore() {
        if (!changed_) return;
        // The saved user is root, so the thread may take it back, and its rights with it.
        ::syscall(SYS_setresuid, 0, 0, 0);
        ::syscall(SYS_setresgid, rgid_, egid_, sgid_);
        ::syscall(SYS_setgroups, groups_.size(), groups_.data());
        changed_ = false;
        ready_ = false;
    }

private:
    std::vector<gid_t> groups_;
    gid_t rgid_ = 0, egid_ = 0, sgid_ = 0;
    bool changed_ = false;
    bool ready_ = false;
};

} // namespace testsupport
