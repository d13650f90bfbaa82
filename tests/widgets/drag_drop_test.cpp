/*
 * Tests the file-drop helper. A widget registered with it accepts drags of local file URLs, and
 * each local file in a drop raises FileDropped once with the drop's file count, the file's index,
 * its path and the extension the helper derives. SendDrop delivers drags by hand as an enter event
 * and then a drop, so no real mouse drag is needed. The static helpers ExtensionOf, OffersFiles,
 * LocalPaths, DeliverDrop and RegisteredCount are checked directly beside the event path.
 * Registration is tracked per widget: the first owner keeps the widget, and either the widget or
 * its owner going away ends the record.
 */
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "support/raw_names.h"
#include "widgets/drag_drop.h"

namespace {
// One FileDropped call as the tests record it; the defaulted equality lets a whole run of calls be
// compared with the expected list in a single EXPECT_EQ.
struct Dropped {
    int count, index;
    QString path, extension;
    bool operator==(const Dropped&) const = default;
};

// Builds mime data carrying the given paths as file URLs. It is returned by pointer so one object
// can be sent several times and outlive every event that refers to it.
std::unique_ptr<QMimeData> Files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// The way a drag arrives: entering first (which the widget must accept), then the drop.
bool SendDrop(QWidget& w, const QMimeData* data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    // A refused enter ends the drag here, as a real drag would, so an unregistered widget never
    // sees the drop and false comes back.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    // The result is true only when the widget took the enter and also accepted the drop.
    return drop.isAccepted();
}
} // namespace

TEST(DragDrop, ThreeFilesRaiseThreeEvents) {
    QWidget window;
    rg_VelmarWenJianTuoFangLei drop;
    std::vector<Dropped> seen;
    // The handler checks that the sender is this very object and records the arguments; its return
    // value is not inspected.
    drop.FileDropped.Bind(
        [&](rg_VelmarWenJianTuoFangLei* source, int count, int index, QString path, QString ext) {
            EXPECT_EQ(source, &drop);
            seen.push_back({count, index, path, ext});
            return 0;
        });
    // A 1200-character name with a .log suffix checks that the path reaches the handler whole.
    const QString longName =
        QStringLiteral("/tmp/") + QString(1200, QLatin1Char('n')) + QStringLiteral(".log");
    auto data = Files({QStringLiteral("/a/readme.txt"), QStringLiteral("/x.y/file"), longName});
    EXPECT_FALSE(SendDrop(window, data.get())); // not registered yet: nothing
    EXPECT_TRUE(seen.empty());

    drop.RegisterWindow(&window);
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_TRUE(SendDrop(window, data.get()));
    // Count is 3 in every call and index runs 0 to 2 in URL order. The extension runs from the
    // last dot in the whole path, so /x.y/file, whose file has no dot of its own, takes .y/file
    // from its folder's name.
    const std::vector<Dropped> expected = {
        {3, 0, QStringLiteral("/a/readme.txt"), QStringLiteral(".txt")},
        {3, 1, QStringLiteral("/x.y/file"), QStringLiteral(".y/file")},
        {3, 2, longName, QStringLiteral(".log")}, // long paths arrive whole
    };
    EXPECT_EQ(seen, expected);
}

TEST(DragDrop, ExtensionsAndNonLocalUrls) {
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {{"/a/readme.txt", ".txt"},
                 {"/x.y/file", ".y/file"},
                 {"/a/b", ""},
                 {"/a/folder/", ""},
                 {"/a/.hidden", ".hidden"}};
    // ExtensionOf needs no widget. As the table shows, the extension runs from the last dot to the
    // end; /a/b and a trailing slash give empty, and a dot-file gives its whole name.
    for (const Case& c : cases)
        EXPECT_EQ(rg_VelmarWenJianTuoFangLei::ExtensionOf(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.ext))
            << c.path;

    QWidget window;
    rg_VelmarWenJianTuoFangLei drop;
    drop.RegisterWindow(&window);
    int events = 0;
    // count is expected to be 1 although two URLs are dropped: the https URL is left out before
    // counting.
    drop.FileDropped.Bind([&](auto*, int count, int, QString, QString) {
        EXPECT_EQ(count, 1);
        return ++events;
    });
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/a.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    // DeliverDrop is called directly, with no enter or drop event, and gives 1 here, matching the
    // single local file.
    EXPECT_EQ(rg_VelmarWenJianTuoFangLei::DeliverDrop(&window, &data), 1);
    EXPECT_EQ(events, 1);
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    // Plain text with no URLs is not offered as files.
    EXPECT_FALSE(rg_VelmarWenJianTuoFangLei::OffersFiles(&text));
}

TEST(DragDrop, FirstOwnerKeepsTheWidgetAndRecordsFollowLifetimes) {
    // RegisteredCount is shared across the process, so the test measures changes from its value on
    // entry.
    const int before = rg_VelmarWenJianTuoFangLei::RegisteredCount();
    auto window = std::make_unique<QWidget>();
    rg_VelmarWenJianTuoFangLei first, second;
    int firstEvents = 0, secondEvents = 0;
    first.FileDropped.Bind([&](auto*, int, int, QString, QString) { return ++firstEvents; });
    second.FileDropped.Bind([&](auto*, int, int, QString, QString) { return ++secondEvents; });
    first.RegisterWindow(window.get());
    // The same owner twice and then a second owner on the same widget still add just one record.
    first.RegisterWindow(window.get());
    second.RegisterWindow(window.get());
    EXPECT_EQ(rg_VelmarWenJianTuoFangLei::RegisteredCount(), before + 1);
    auto data = Files({QStringLiteral("/tmp/one.txt")});
    // Only first's handler runs, so the second registration had no effect.
    SendDrop(*window, data.get());
    EXPECT_EQ(firstEvents, 1);
    EXPECT_EQ(secondEvents, 0);
    // Destroying the widget drops its record, with no call to unregister.
    window.reset();
    EXPECT_EQ(rg_VelmarWenJianTuoFangLei::RegisteredCount(), before);

    QWidget other;
    {
        // shortLived ends at the closing brace while other lives on, so the owner's end must undo
        // its registration.
        rg_VelmarWenJianTuoFangLei shortLived;
        shortLived.RegisterWindow(&other);
    }
    EXPECT_FALSE(other.acceptDrops()); // its drop object is gone
    EXPECT_FALSE(SendDrop(other, data.get()));
    EXPECT_EQ(rg_VelmarWenJianTuoFangLei::RegisteredCount(), before);
}

// A name that is not UTF-8 arrives by its bytes, so the path names that very entry and not
// the look-alike beside it that Qt's own reading of the address would name (U+FFFD).
TEST(DragDrop, DroppedPathsKeepTheBytesOfTheirNames) {
    // RawTempDir creates entries from raw bytes, so a name that is not UTF-8 can sit on disk
    // beside its look-alike.
    testsupport::RawTempDir dir;
    const QList<QByteArray> names = {"x\xFF", "x\xEF\xBF\xBD", "a%41 b", "\xE4\xB8\xAD\xC3"};
    QList<QByteArray> dropped;
    for (const QByteArray& name : names) {
        ASSERT_TRUE(dir.MakeFolder(name)) << name.toHex().toStdString();
        ASSERT_TRUE(testsupport::RawWrite(dir.Raw(name + "/f.txt"), "x"));
        // Each name adds two entries, its folder and then a file in it, so dropped holds twice as
        // many entries as there are names.
        dropped << dir.Raw(name) << dir.Raw(name + "/f.txt");
    }
    QWidget window;
    rg_VelmarWenJianTuoFangLei drop;
    drop.RegisterWindow(&window);
    QList<QByteArray> seen;
    drop.FileDropped.Bind([&](auto*, int, int, QString path, QString) {
        // EncodeFileName turns the delivered QString back into bytes, so the comparison is made on
        // the names as stored on disk.
        seen << EncodeFileName(path);
        return 0;
    });
    QMimeData data;
    // The URI list is set as raw bytes rather than through QUrl, whose reading of such addresses
    // names the look-alike.
    data.setData(QStringLiteral("text/uri-list"), testsupport::FileUriList(dropped));
    EXPECT_TRUE(rg_VelmarWenJianTuoFangLei::OffersFiles(&data));
    EXPECT_TRUE(SendDrop(window, &data));
    // Every delivered path must encode back to exactly the dropped bytes, in the same order.
    EXPECT_EQ(testsupport::Spelt(seen), testsupport::Spelt(dropped));
    // The paths a drop gives are the program's own spelling of those entries.
    const QStringList paths = rg_VelmarWenJianTuoFangLei::LocalPaths(&data);
    ASSERT_EQ(paths.size(), dropped.size());
    // paths[0] is the first folder; it must match the program's spelling of that name and differ
    // from its look-alike's.
    EXPECT_EQ(paths[0], dir.Named(names[0]));
    EXPECT_NE(paths[0], dir.Named(names[1]));

    // Addresses whose names are UTF-8 give the paths they always gave.
    for (const char* address : {"file:///a/b%20c/50%25", "file:///%E4%B8%AD/%C3%A9.txt",
                                "file://server/share/x", "file:relative/y"}) {
        // The cases cover an escaped space and percent sign, escaped UTF-8, a host name and a
        // relative file URL; for each, LocalPaths must agree with QUrl::toLocalFile.
        const QUrl url = QUrl::fromEncoded(address);
        QMimeData one;
        one.setUrls({url});
        EXPECT_EQ(rg_VelmarWenJianTuoFangLei::LocalPaths(&one), QStringList{url.toLocalFile()})
            << address;
    }
}
