#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

#include "framework/base/program_folder.h"
#include "framework/gui/gui_app.h"
#include "support/odd_entries.h"
#include "support/temp_dir.h"
#include "widgets/svg_icons.h"

namespace {

const QByteArray kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
    "<rect x='2' y='2' width='6' height='6' fill='#ff0000'/></svg>";

uint32_t U32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Each test starts a fresh "run" in its own program folder at factor 1.5.
class SvgIcons : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.IsValid());
        SetProgramFolderForTesting(dir.Path());
        SetDpiScale(1.5);
        ResetSvgIconCacheForTesting();
    }
    void TearDown() override {
        ResetSvgIconCacheForTesting();
        SetSvgResourceLoader(nullptr);
        SetProgramFolderForTesting(QString());
        SetDpiScale(1.0);
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(SvgIcons, SizesFollowTheDpiFactor) {
    QByteArray src = kSquare;
    const QImage scaled = QImage::fromData(RenderSvgCached(0, src, 17, 17, 0, false, 0));
    EXPECT_EQ(scaled.size(), QSize(25, 25));
    const QImage fixed = QImage::fromData(RenderSvgCached(0, src, 17, 17, 0, true, 0));
    EXPECT_EQ(fixed.size(), QSize(17, 17));
    // Transparent outside the square, red inside.
    EXPECT_EQ(qAlpha(scaled.pixel(0, 0)), 0);
    EXPECT_EQ(scaled.pixel(12, 12), qRgb(255, 0, 0));
    // Filed under the scaled size.
    const QByteArray& buffer = SvgCacheBufferForTesting();
    EXPECT_EQ(U32(buffer, 8), 25u);
    EXPECT_EQ(U32(buffer, 12), 25u);
}

TEST_F(SvgIcons, OneRenderPerKeyAcrossRuns) {
    QByteArray src = kSquare;
    const QByteArray first = RenderSvgCached(0, src, 20, 20, 0, false, 0);
    ASSERT_FALSE(first.isEmpty());
    const qsizetype size = SvgCacheBufferForTesting().size();
    EXPECT_EQ(RenderSvgCached(0, src, 20, 20, 0, false, 0), first);
    EXPECT_EQ(SvgCacheBufferForTesting().size(), size); // a hit adds no record
    EXPECT_TRUE(SaveSvgIconCache());
    ASSERT_EQ(dir.Read(QStringLiteral("velmar.svgs")), SvgCacheBufferForTesting());

    ResetSvgIconCacheForTesting(); // next run
    EXPECT_EQ(RenderSvgCached(0, src, 20, 20, 0, false, 0), first);
    EXPECT_EQ(SvgCacheBufferForTesting().size(), size);
    // Nothing new this run: the file is not written again.
    QFile::remove(dir.File(QStringLiteral("velmar.svgs")));
    EXPECT_TRUE(SaveSvgIconCache());
    EXPECT_FALSE(dir.Exists(QStringLiteral("velmar.svgs")));
}

TEST_F(SvgIcons, ColourKeysNeverMatchPlainKeys) {
    QByteArray src = kSquare;
    const QByteArray coloured = RenderSvgCached(0, src, 16, 16, 1, true, 0x00FF00);
    const QByteArray& buffer = SvgCacheBufferForTesting();
    EXPECT_EQ(U32(buffer, 0), uint32_t(coloured.size()));
    EXPECT_EQ(U32(buffer, 20), 0x00FF00u); // 20-byte key with the colour
    EXPECT_EQ(buffer.mid(24, 2), QByteArray("BM"));
    // A 24-bit BMP with the colour as its background (bottom-up rows, blue green red).
    EXPECT_EQ(U32(coloured, 14), 40u);
    EXPECT_EQ(coloured[28], char(24));
    const QImage picture = QImage::fromData(coloured);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 255, 0));

    // The same source, size and format without a colour is a different icon.
    const QByteArray plain = RenderSvgCached(0, src, 16, 16, 1, true, 0);
    ASSERT_TRUE(plain.startsWith("BM"));
    EXPECT_NE(plain, coloured);
    EXPECT_EQ(QImage::fromData(plain).size(), QSize(16, 16));
    // And the other way round after a reload from the file.
    ASSERT_TRUE(SaveSvgIconCache());
    ResetSvgIconCacheForTesting();
    EXPECT_EQ(RenderSvgCached(0, src, 16, 16, 1, true, 0), plain);
    EXPECT_EQ(RenderSvgCached(0, src, 16, 16, 1, true, 0x00FF00), coloured);
}

TEST_F(SvgIcons, UndrawableSourcesAndResources) {
    QByteArray junk("not an svg at all");
    EXPECT_TRUE(RenderSvgCached(0, junk, 16, 16, 0, false, 0).isEmpty());
    const qsizetype size = SvgCacheBufferForTesting().size();
    EXPECT_EQ(size, 4 + 16); // an empty record is filed too
    EXPECT_TRUE(RenderSvgCached(0, junk, 16, 16, 0, false, 0).isEmpty());
    EXPECT_EQ(SvgCacheBufferForTesting().size(), size);

    SetSvgResourceLoader([](int id) { return id == 517 ? kSquare : QByteArray(); });
    QByteArray source;
    EXPECT_FALSE(RenderSvgCached(517, source, 20, 20, 0, false, 0).isEmpty());
    EXPECT_EQ(source, kSquare); // the caller's buffer is filled from the resource
    EXPECT_EQ(QImage::fromData(RenderSvgIcon(517, 20, 20)).size(), QSize(30, 30));
    EXPECT_TRUE(RenderSvgIcon(999, 20, 20).isEmpty());
}

TEST_F(SvgIcons, DamagedCacheFileIsCutAndRedrawn) {
    QByteArray src = kSquare;
    const QByteArray a = RenderSvgCached(0, src, 10, 10, 0, true, 0);
    const QByteArray b = RenderSvgCached(0, src, 12, 12, 0, true, 0);
    ASSERT_TRUE(SaveSvgIconCache());
    QByteArray file = dir.Read(QStringLiteral("velmar.svgs"));
    file.chop(10); // the second record is cut short
    ASSERT_TRUE(dir.Write(QStringLiteral("velmar.svgs"), file));

    ResetSvgIconCacheForTesting();
    EXPECT_EQ(RenderSvgCached(0, src, 10, 10, 0, true, 0), a);
    EXPECT_EQ(SvgCacheBufferForTesting().size(), 4 + 16 + a.size()); // the cut tail was dropped
    EXPECT_EQ(RenderSvgCached(0, src, 12, 12, 0, true, 0), b);       // drawn again, whole
    ASSERT_TRUE(SaveSvgIconCache());
    EXPECT_EQ(dir.Read(QStringLiteral("velmar.svgs")).size(), 2 * 20 + a.size() + b.size());
}

// The cache file is the program's own, but what stands under its name is the user's: a pipe
// must not hold the start, a device must not fill the memory, and a save replaces only a
// regular file. Each starts an empty cache that still draws.
TEST_F(SvgIcons, ACacheEntryThatIsNoFileIsNotReadAndNotReplaced) {
    const QString path = dir.File(QStringLiteral("velmar.svgs"));
    for (const testsupport::OddEntry kind : testsupport::OddEntries()) {
        SCOPED_TRACE(testsupport::OddEntryName(kind));
        QFile::remove(path);
        QDir(path).removeRecursively();
        ASSERT_TRUE(testsupport::MakeOddEntry(kind, path, qint64(300) << 20));
        const testsupport::EntryId before = testsupport::IdOf(path);
        // The load, the save and the read of what the save left may each meet the pipe.
        testsupport::PipeWatchdog watchdog(path, std::chrono::seconds(10));
        ResetSvgIconCacheForTesting();
        QByteArray src = kSquare;
        const QByteArray icon = RenderSvgCached(0, src, 10, 10, 0, true, 0);
        EXPECT_FALSE(icon.isEmpty());
        EXPECT_EQ(SvgCacheBufferForTesting().size(), 4 + 16 + icon.size()) << "only the new icon";
        const bool saved = SaveSvgIconCache();
        if (kind == testsupport::OddEntry::Oversize) {
            // A regular file: only the cache's own, replaced by what the cache holds now.
            EXPECT_TRUE(saved);
            EXPECT_EQ(dir.Read(QStringLiteral("velmar.svgs")), SvgCacheBufferForTesting());
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(testsupport::IdOf(path), before) << "the entry was replaced";
        }
        EXPECT_TRUE(watchdog.Stop()) << "a step waited on the pipe";
    }
    // The test's own device node behind the link, when this machine let it make one.
    const auto& kinds = testsupport::OddEntries();
    if (std::ranges::count(kinds, testsupport::OddEntry::LinkToDevice) != 0) {
        EXPECT_TRUE(S_ISCHR(testsupport::IdOf(testsupport::DeviceNodeOf(path)).mode))
            << "the device behind the link was replaced";
    }
}
