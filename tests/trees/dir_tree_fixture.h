#pragma once
// A directory tree over a bare node model, with its roots in a temporary folder:
//   root/            the file system holding "/" (mount), with root/mnt/data nested in it
//   Desktop/, Documents/, sys/0 .. sys/8, program/
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/config_store.h"
#include "core/file_names.h"
#include "core/print_qstring.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "framework/gui/key_state_lookup.h"
#include "framework/gui/keys.h"
#include "support/temp_dir.h"
#include "trees/dir_services.h"
#include "trees/dir_tree_core.h"
#include "widgets/control_binding.h"

namespace dirtest {

// Removes a folder and everything in it by the bytes of the names: the temporary folder's
// own clean-up spells names through UTF-8 and leaves the others behind.
inline void RemoveAllByBytes(const QString& folder) {
    ::nftw(
        EncodeFileName(folder).constData(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Qt's move to the desktop's trash retries for ever when it cannot write the entry's
// description. The real move runs in a child process, so a move that has not come back
// within the deadline fails the test in seconds, rather than stalling the whole run.
inline bool RealMoveToTrash(const QString& path, QString* reason = nullptr,
                            int deadlineMs = 10000) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        QString why;
        const bool moved = DirTreeRoots().MoveToTrash(path, &why);
        const QByteArray said = (moved ? '1' : '0') + why.toUtf8();
        for (qsizetype at = 0; at < said.size();) {
            const ssize_t n = ::write(fds[1], said.constData() + at, size_t(said.size() - at));
            if (n <= 0) ::_exit(1);
            at += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "no child process: " << std::strerror(errno);
        return false;
    }
    QByteArray said;
    bool ended = false; // the child closed its end: it is done
    const QDeadlineTimer deadline(deadlineMs);
    while (!ended) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break; // the deadline passed
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0)
            said.append(buffer, n);
        else
            ended = true;
    }
    ::close(fds[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ended) {
        ADD_FAILURE() << "the move of " << path.toStdString() << " to the trash has not come back"
                      << " within " << deadlineMs << " ms";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.isEmpty()) {
        ADD_FAILURE() << "the move of " << path.toStdString() << " to the trash ended badly";
        return false;
    }
    if (reason) *reason = QString::fromUtf8(said.mid(1));
    return said[0] == '1';
}

class FakeRoots : public DirTreeRoots {
public:
    explicit FakeRoots(const QString& base) : base_(base) {}
    QString DesktopFolder() const override { return base_ + QStringLiteral("Desktop/"); }
    QString DocumentsFolder() const override { return base_ + QStringLiteral("Documents/"); }
    QList<DirMount> Mounts() const override {
        return QList<DirMount>{DirMount{base_ + QStringLiteral("root"), QString(), true},
                               DirMount{base_ + QStringLiteral("root/mnt/data"),
                                        QStringLiteral("Data (x)"), false}} +
               extraMounts;
    }
    QList<DirMount> extraMounts;
    QStringList SystemFolders() const override {
        QStringList list;
        for (int i = 0; i < 9; ++i)
            list << base_ + QStringLiteral("sys/%1/").arg(i);
        return list;
    }
    bool MoveToTrash(const QString& path, QString* reason) const override {
        trashed << path;
        if (realTrash) return RealMoveToTrash(path, reason);
        if (failTrash) {
            if (reason) *reason = QStringLiteral("refused by the test");
            return false;
        }
        QString entry = path;
        if (entry.endsWith(QLatin1Char('/'))) entry.chop(1);
        // By the bytes of the name, as the real trash does.
        return RenameWithoutReplacing(entry, base_ + QStringLiteral("trash/") +
                                                 entry.mid(entry.lastIndexOf('/') + 1));
    }
    bool failTrash = false;
    bool realTrash = false; // the desktop's trash, where XDG_DATA_HOME says
    mutable QStringList trashed;

private:
    QString base_;
};

class RecordingServices : public PlatformServices {
public:
    bool ShellOpen(const QString& target) override {
        opened << target;
        return true;
    }
    QStringList opened;
};

// Hands the model's selection events to the directory tree, as the tree box does.
class EventModel : public TreeBoxModel {
public:
    DirTreeCore* owner = nullptr;
    int RaiseNodeEvent(int32_t node, int32_t cause, int32_t unchanged) override {
        return owner ? owner->OnTreeNodeSelected(node, cause, unchanged) : 0;
    }
};

class TestDirTree : public DirTreeCore {
public:
    TestDirTree() {
        model.owner = this;
        model.SetCompactRecords(1);
    }
    TreeBoxModel& Tree() override { return model; }
    bool HasBoxWindow() const override { return true; }
    void BeginRenameNode(int32_t node) override { renameStarts << node; }
    int TrackPopup(QMenu* popup) override {
        shownPopups++;
        return popupAnswer;
    }

    EventModel model;
    QList<int> renameStarts;
    int popupAnswer = 0, shownPopups = 0;
};

class DirTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.IsValid());
        for (const char* p : {"root/mnt/data", "Desktop", "Documents", "program", "trash"})
            Mkdir(QString::fromUtf8(p));
        for (int i = 0; i < 9; ++i)
            Mkdir(QStringLiteral("sys/%1").arg(i));
        auto roots = std::make_unique<FakeRoots>(dir.Path());
        fake = roots.get();
        previousRoots = SetDirRoots(std::move(roots));
        auto services = std::make_unique<RecordingServices>();
        shell = services.get();
        previousServices = SetPlatformServices(std::move(services));
        SetProgramFolderForTesting(dir.File(QStringLiteral("program/")));
        GlobalConfig.Reset();
        tree.SetConfigStore(&config);
        SetDirTreeClockForTesting([] { return int64_t(1700000000); });
        SetMessageBoxObserver([this](const ShownMessageBox& b) { boxes.append(b); });
        SetKeyStateQuery([this](int32_t key) { return key == vk::Control && ctrlDown; });
    }
    void TearDown() override {
        RemoveAllByBytes(dir.Path());
        ClearNextMessageBoxAnswers();
        SetMessageBoxObserver(nullptr);
        SetKeyStateQuery(nullptr);
        SetDirTreeClockForTesting(nullptr);
        SetDirRoots(std::move(previousRoots));
        SetPlatformServices(std::move(previousServices));
        SetProgramFolderForTesting(QString());
        GlobalConfig.Reset();
    }

    void Mkdir(const QString& relative) { ASSERT_TRUE(QDir().mkpath(dir.File(relative))); }
    // Folders and checks by the bytes of their names (names that need not be UTF-8).
    QByteArray Raw(const QByteArray& relative) const {
        return EncodeFileName(dir.Path()) + relative;
    }
    void RawMkdir(const QByteArray& relative) {
        ASSERT_EQ(::mkdir(Raw(relative).constData(), 0700), 0) << relative.toStdString();
    }
    bool RawIsFolder(const QByteArray& relative) const {
        struct stat st {};
        return ::stat(Raw(relative).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    QString P(const QString& relative) const { return dir.File(relative); }
    // A favourite as the tree keeps it in the settings: a caption and a path under one key.
    void Favourite(const QString& key, const QString& caption, const QString& path) {
        const QString section = QStringLiteral("目录树_收藏夹");
        config.SetValue(section, key + QStringLiteral("名称"), caption);
        config.SetValue(section, key + QStringLiteral("路径"), path);
    }

    // The node whose caption and level match, or -1.
    int Find(const QString& caption, int level = -1) { return FindIn(tree.model, caption, level); }
    static int FindIn(TreeBoxModel& m, const QString& caption, int level = -1) {
        for (int n = 0; n < m.NodeCount(); ++n) {
            NodeLocator l;
            if (m.GetNodeText(n, l) == caption && (level < 0 || m.GetNodeLevel(n, l) == level))
                return n;
        }
        return -1;
    }
    QStringList ChildCaptions(int node) {
        QList<int> children;
        tree.model.CollectChildren(-1, &children, nullptr, node);
        QStringList out;
        for (int c : children) {
            NodeLocator l;
            out << tree.model.GetNodeText(c, l);
        }
        return out;
    }
    int Parent(int node) {
        NodeLocator l;
        return tree.model.GetParentNode(node, l, nullptr, 0, nullptr);
    }
    int Kind(int node) {
        NodeLocator l;
        return tree.model.GetNodeType(node, l);
    }
    void Select(int node) { tree.model.SelectedNode = node; }

    testsupport::TempDir dir;
    FakeRoots* fake = nullptr;
    RecordingServices* shell = nullptr;
    std::unique_ptr<DirTreeRoots> previousRoots;
    std::unique_ptr<PlatformServices> previousServices;
    // The tree's own configuration store; the boxes of the derived fixtures use the
    // process-wide one.
    rg_VelmarPeiZhiLei config;
    TestDirTree tree;
    QList<ShownMessageBox> boxes;
    bool ctrlDown = false;
};

} // namespace dirtest
