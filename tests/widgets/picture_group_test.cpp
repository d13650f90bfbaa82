/*
 * Tests rg_VelmarTuPianZu, which keeps icons in three parallel lists (Images, DrawModes, Sources)
 * together with the largest and fixed sizes, and rg_VelmarXiangMu items. The fixture points the
 * program folder at a new temporary directory, sets the scale to 1, clears the SVG icon cache and
 * installs a loader that answers only resource 511, so any SetImage call that names 511 with an
 * empty buffer gets the square. TearDown undoes each of these, so no test sees another's cache or
 * loader. The tests cover the sizing rules, list growth, rendering put off until RenderAll, and
 * stream round trips.
 */
#include <gtest/gtest.h>

#include "framework/base/program_folder.h"
#include "framework/gui/gui_app.h"
#include "support/temp_dir.h"
#include "widgets/picture_group.h"
#include "widgets/svg_icons.h"

namespace {

// A 10 by 10 SVG; stored sources are compared with it byte for byte.
const QByteArray kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
    "<rect x='2' y='2' width='6' height='6' fill='#ff0000'/></svg>";

// Icons come from resource 511 (the square) in a fresh program folder at factor 1.
class PictureGroup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.IsValid());
        SetProgramFolderForTesting(dir.Path());
        SetDpiScale(1.0);
        ResetSvgIconCacheForTesting();
        // Any id other than 511 yields an empty array, so passing id 0 with an empty buffer leaves
        // no source at all.
        SetSvgResourceLoader([](int id) { return id == 511 ? kSquare : QByteArray(); });
    }
    void TearDown() override {
        ResetSvgIconCacheForTesting();
        SetSvgResourceLoader(nullptr);
        SetProgramFolderForTesting(QString());
    }
    testsupport::TempDir dir;
    rg_VelmarTuPianZu g;
};

} // namespace

TEST_F(PictureGroup, ZeroSizeIsRefusedAndOneZeroSideTakesTheOther) {
    QByteArray src;
    // Both sides 0 returns -1 and leaves the list and the passed buffer untouched; 0 by 16 instead
    // yields 16 by 16.
    EXPECT_EQ(g.SetImage(0, 511, src, 0, 0, false, false), -1);
    EXPECT_EQ(g.ImageCount(), 0);
    EXPECT_TRUE(src.isEmpty());

    EXPECT_EQ(g.SetImage(0, 511, src, 0, 16, false, false), 0);
    EXPECT_EQ(g.Images[0].size(), QSize(16, 16));
    EXPECT_EQ(src, kSquare); // filled from the resource
    EXPECT_EQ(g.Sources[0], kSquare);
    EXPECT_EQ(g.MaxWidth, 16);
    EXPECT_EQ(g.MaxHeight, 16);
}

TEST_F(PictureGroup, IndexBeyondTheEndGrowsAllThreeArrays) {
    QByteArray src;
    // Index 5 on an empty list returns 5 and pads indices 0 to 4 with a null image, an empty
    // source and draw mode 0, each measuring 0 wide.
    EXPECT_EQ(g.SetImage(5, 511, src, 12, 12, false, false), 5);
    ASSERT_EQ(g.Images.size(), 6);
    ASSERT_EQ(g.DrawModes.size(), 6);
    ASSERT_EQ(g.Sources.size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(g.Images[i].isNull()) << i;
        EXPECT_TRUE(g.Sources[i].isEmpty()) << i;
        EXPECT_EQ(g.DrawModes[i], 0) << i;
        EXPECT_EQ(g.GetImageWidth(i), 0) << i;
    }
    EXPECT_EQ(g.GetImageWidth(5), 12);
    EXPECT_EQ(g.GetImageWidth(99), 0); // outside the list: nothing to measure
}

TEST_F(PictureGroup, StoredSourceIsRenderedOnlyByRenderAll) {
    QByteArray src;
    // A size of -1 by -1 stores the source but renders nothing, so the image stays null and both
    // maxima stay 0.
    EXPECT_EQ(g.SetImage(1, 511, src, -1, -1, false, false), 1);
    EXPECT_EQ(g.Sources[1], kSquare);
    EXPECT_TRUE(g.Images[1].isNull());
    EXPECT_EQ(g.MaxWidth, 0);
    EXPECT_EQ(g.MaxHeight, 0);

    // Only entries that have a stored source are rendered at 20 by 10, and the maxima follow them.
    g.RenderAll(20, 10, false);
    EXPECT_EQ(g.Images[1].size(), QSize(20, 10));
    EXPECT_TRUE(g.Images[0].isNull()); // no source: stays empty
    EXPECT_EQ(g.MaxWidth, 20);
    EXPECT_EQ(g.MaxHeight, 10);
}

TEST_F(PictureGroup, ReRenderWithoutAnySourceKeepsTheOldImage) {
    QByteArray src = kSquare;
    g.SetImage(0, 0, src, 14, 14, false, false);
    // With the stored source cleared and no source from the buffer or the loader, SetImage still
    // returns the index but keeps the 14 by 14 image instead of rendering at 30.
    g.Sources[0].clear();
    QByteArray none;
    EXPECT_EQ(g.SetImage(0, 0, none, 30, 30, false, false), 0);
    EXPECT_EQ(g.Images[0].size(), QSize(14, 14));
}

TEST_F(PictureGroup, FixedSizeCountsForEveryIcon) {
    // FixedWidth counts only once an image exists: 0 before, then 20 both as the maximum and for
    // the 8 by 8 icon, whose height stays 8.
    g.FixedWidth = 20;
    g.UpdateMaxSize();
    EXPECT_EQ(g.MaxWidth, 0); // no image yet
    QByteArray src;
    g.SetImage(0, 511, src, 8, 8, false, false);
    EXPECT_EQ(g.MaxWidth, 20);
    EXPECT_EQ(g.MaxHeight, 8);
    EXPECT_EQ(g.GetImageWidth(0), 20);
    EXPECT_EQ(g.GetImageHeight(0), 8);
}

TEST_F(PictureGroup, StreamsKeepEveryFieldAndShortReadsFail) {
    QByteArray src;
    g.SetImage(2, 511, src, 9, 9, false, false);
    // These two values are set after SetImage, so the round trip has to carry fields that SetImage
    // never writes.
    g.DrawModes[2] = -1;
    g.FixedHeight = 11;
    CObjectStream out;
    g.SaveToStream(out);
    CObjectStream in(out.Bytes());
    rg_VelmarTuPianZu back;
    back.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(back.MaxWidth, g.MaxWidth);
    EXPECT_EQ(back.FixedHeight, 11);
    EXPECT_EQ(back.DrawModes, g.DrawModes);
    EXPECT_EQ(back.Sources, g.Sources);
    ASSERT_EQ(back.Images.size(), 3);
    EXPECT_EQ(back.Images[2].size(), QSize(9, 9));
    // Even with every field matching, the loaded copy is not equal; IsEqual holds only for the
    // same object.
    EXPECT_FALSE(back.IsEqual(g)); // groups equal only themselves
    EXPECT_TRUE(g.IsEqual(g));

    // Dropping the last three bytes makes the load report status -3.
    CObjectStream cut(out.Bytes().left(out.Bytes().size() - 3));
    rg_VelmarTuPianZu partial;
    partial.LoadFromStream(cut);
    EXPECT_EQ(cut.Status(), -3);
}

TEST(ComboItem, EqualByContentAndStreamedInOrder) {
    rg_VelmarXiangMu a{QStringLiteral("红"), 255, 2, -1, 1};
    rg_VelmarXiangMu b = a;
    EXPECT_TRUE(a.IsEqual(b));
    b.Style = 0;
    EXPECT_FALSE(a.IsEqual(b));
    CObjectStream out;
    a.SaveToStream(out);
    // 22 bytes fits a 4-byte length, 2 bytes for the one-character text and four 4-byte numbers.
    EXPECT_EQ(out.Bytes().size(), 4 + 2 + 4 * 4);
    CObjectStream in(out.Bytes());
    rg_VelmarXiangMu back;
    back.LoadFromStream(in);
    EXPECT_TRUE(back.IsEqual(a));
    // An item with these field values is not choosable, and neither is one captioned "[-]"; a
    // plain caption with the other fields left at their defaults is.
    EXPECT_FALSE(a.IsChoosable());
    EXPECT_FALSE(rg_VelmarXiangMu{QStringLiteral("[-]")}.IsChoosable());
    EXPECT_TRUE(rg_VelmarXiangMu{QStringLiteral("x")}.IsChoosable());
}
