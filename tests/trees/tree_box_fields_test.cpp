/*
 * Checks how the tree box writes itself to an object stream, reads itself back, and refuses
 * streams it cannot take. Fill builds one box with three nodes, an icon and many non-default
 * settings. Each test streams a box through testsupport::StreamedBytes and then compares those
 * bytes with a hand-built CObjectStream, loads them into a second box, or damages them before
 * loading. A refused load is judged by streaming the target again and comparing the result with
 * its bytes from before the load, so every check relies on a box always saving to the same bytes.
 * Reset and CopyFrom are checked against the same byte form.
 */
#include <QBuffer>
#include <QImage>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include <QFile>
#include <climits>

#include "framework/gui/bitmap.h"
#include "support/stream_checks.h"
#include "support/wait_until.h"
#include "trees/tree_box.h"
#include "trees/tree_box_fixture.h"

namespace {

// Encodes a 2×2 opaque red image as PNG bytes in memory, so AddIcon gets a real image to decode;
// the QBuffer writes straight into the returned array.
QByteArray RedPng() {
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(qRgba(255, 0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A box with three nodes and a non-default value in many members.
void Fill(rg_VelmarShuXingKuang& box) {
    // Node 0 is given state 2 and node 1 level 1, which puts Beta-like child 1 under node 0; the
    // round trip later expects GetParentNode(1) to give 0 and all three rows to be visible.
    box.AddNode({.caption = QStringLiteral("根"), .icon = 1, .value = 7, .state = 2});
    box.AddNode({.caption = QStringLiteral("子"), .icon = 2, .value = 8, .level = 1});
    box.AddNode({.caption = QStringLiteral("末"), .icon = 3, .value = 9});
    // Brings the row table up to date before streaming; the round trip compares this table with
    // the one the loaded box builds for itself.
    box.EnsureRowTable();
    box.DroppedFiles = {QStringLiteral("/a"), QStringLiteral("/b")};
    box.LeftIndent = 3;
    box.LevelOneIndent = 4;
    box.NoCheckLevel = 2;
    box.CountLevel = 1;
    box.NodeColourHook = 1;
    box.CaptionHook = 1;
    box.ColourMode = 2;
    box.HighlightColour = 0x112233;
    box.NoHorizontalBar = 1;
    box.SpareText = QStringLiteral("备用");
    box.VerticalBar.f.ThumbStep = 9;
    box.HorizontalBar.f.ArrowStep = 4;
    box.ClickRename = 1;
    box.RowsPerPage = 5;
    box.TextColour = 0x10;
    box.RowHeight = 20;
    box.Redraw = 0; // AddIcon repaints otherwise
    // The icon takes index 0, and its PNG form is what ImagePngBytes(box.IconList[0]) writes into
    // the expected stream below.
    ASSERT_EQ(box.AddIcon(RedPng()), 0);
    // TopNode and SelectedNode both point inside the three nodes here; the refusal test moves them
    // outside to get a stream that must be refused.
    box.TopNode = 1;
    box.CheckCycle = 3;
    box.SelectCause = 2;
    box.PageRowNodes = {0, 1};
    box.TopLocatorCache.Set(0, 9, 0);
    box.FullRowSelect = 1;
    box.FontFace = QStringLiteral("宋体");
    box.SelectedNode = 1;
    box.ShowCheckBoxes = 1;
    // Given out of row order on purpose: the expected stream writes the count 2, then row 0 "零",
    // then row 2 "二", so tooltips come out sorted by row.
    box.RowTooltips = {{2, QStringLiteral("二")}, {0, QStringLiteral("零")}};
    box.AlwaysRaiseSelect = 1;
}

// Returns the first index where the arrays differ, or the shorter length when one is a prefix of
// the other. For example, "abc" and "abd" give 2, and "ab" and "abc" also give 2. It only reports
// where a failed round trip diverges.
[[maybe_unused]] int FirstDiff(const QByteArray& a, const QByteArray& b) {
    // Bounded by the shorter size so that neither array is read past its end.
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return i;
    return int(std::min(a.size(), b.size()));
}

} // namespace

// Every member goes in declaration order; the indexes are not written.
TEST(TreeBoxStreams, WritesEveryMemberInDeclarationOrder) {
    rg_VelmarShuXingKuang box;
    Fill(box);
    // The expected bytes are built by hand in the order the box writes its members, so a change to
    // the saved order or to a member's width fails the comparison below.
    CObjectStream e;
    // The count of dropped files comes first, then each path.
    e.Write(int32_t(2));
    e.WriteAll(QStringLiteral("/a"), QStringLiteral("/b"));
    e.WriteAll(int32_t(3), int32_t(4), int32_t(0), int32_t(2), int32_t(1), int32_t(0), int32_t(1),
               int32_t(0), int32_t(1), int32_t(2), int32_t(0x112233), int32_t(0x808080), int32_t(0),
               int32_t(1), int32_t(0), QStringLiteral("备用"));
    // The spare document and both scroll bars write through their own SaveToStream, so their bytes
    // come from those types rather than being spelled out here.
    box.SpareDocument.SaveToStream(e);
    box.VerticalBar.f.SaveToStream(e);
    box.HorizontalBar.f.SaveToStream(e);
    // The node buffer is written whole. Next come ClickRename, the record marker, and 26, which is
    // the fixed part length that a default box reports.
    e.WriteAll(box.NodeBuffer(), int32_t(1), QByteArray("\x01\x02\x03\x04", 4), int32_t(4),
               int32_t(26), int32_t(3), int32_t(5), int32_t(0x10), int32_t(-1), int32_t(0xFFFFFF),
               int32_t(20), int32_t(0), int32_t(0), int32_t(2), int32_t(0), int32_t(0));
    // One icon, then its PNG bytes.
    e.WriteAll(int32_t(1), ImagePngBytes(box.IconList[0]), int32_t(1), int32_t(-1));
    e.WriteAll(int32_t(0), int32_t(1), int32_t(3), int32_t(0), int32_t(0), int32_t(-1), int32_t(2),
               int32_t(0), int32_t(-1));
    e.WriteAll(int32_t(2), int32_t(0), int32_t(1), int32_t(0), int32_t(0), int32_t(0), int32_t(0));
    e.WriteAll(int32_t(3), int32_t(0), int32_t(9), int32_t(0));
    e.WriteAll(int32_t(0), int32_t(1), int32_t(0), int32_t(-1), QStringLiteral("宋体"), int32_t(11),
               int32_t(1), int32_t(6), int32_t(3), int32_t(0), int32_t(1), int32_t(1));
    // The buffer's byte size and the node count 3 are written again ahead of the visible row
    // table.
    e.WriteAll(int32_t(box.NodeBuffer().size()), int32_t(3), box.VisibleRowTable());
    e.WriteAll(int32_t(4), int32_t(0), int32_t(1));
    // The tooltips in row order, whatever order Fill gave them in.
    e.WriteAll(int32_t(2), int32_t(0), QStringLiteral("零"), int32_t(2), QStringLiteral("二"));
    e.WriteAll(int32_t(0), int32_t(1), int32_t(0), int32_t(0), int32_t(0));
    EXPECT_EQ(testsupport::StreamedBytes(box), e.Bytes());
    // Node 0 is expanded, so its child shows too: rows 0, 1 and 2 give a count of 3.
    EXPECT_EQ(box.VisibleRowCount(), 3);
}

// A load takes the tree and every setting, keeps its own window's shown flag, and builds the
// indexes and the row table for the tree it took.
TEST(TreeBoxStreams, RoundTripTakesTheTreeAndRebuildsItsIndexes) {
    rg_VelmarShuXingKuang box;
    Fill(box);
    const QByteArray bytes = testsupport::StreamedBytes(box);

    rg_VelmarShuXingKuang back;
    // Set on the target before loading, to show that a load keeps the window's own Shown flag
    // rather than taking one from the stream.
    back.Shown = 1;
    CObjectStream in(bytes);
    ASSERT_TRUE(back.LoadFromStream(in));
    EXPECT_EQ(in.Status(), 0);
    // The load must use the stream exactly, leaving no trailing bytes.
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_EQ(back.Shown, 1);
    // Cleared again so that the fieldwise comparison and the restreamed bytes can match the source
    // box.
    back.Shown = 0;
    // The casts compare the two boxes through TreeBoxFields's operator== only.
    EXPECT_TRUE(static_cast<TreeBoxFields&>(back) == static_cast<TreeBoxFields&>(box));
    // On a mismatch, FirstDiff prints the offset where the bytes first part.
    EXPECT_EQ(testsupport::StreamedBytes(back), bytes)
        << FirstDiff(testsupport::StreamedBytes(back), bytes) << " of " << bytes.size();
    EXPECT_EQ(back.NodeCount(), 3);
    NodeLocator text;
    EXPECT_EQ(back.GetNodeText(2, text), QStringLiteral("末"));
    EXPECT_EQ(back.SelectedNode, 1);
    EXPECT_EQ(back.VerticalBar.f.ThumbStep, 9);
    EXPECT_EQ(back.HorizontalBar.f.ArrowStep, 4);
    EXPECT_TRUE(back.IsRowTableCurrent());
    EXPECT_EQ(back.VisibleRowTable(), box.VisibleRowTable());
    // Polled rather than checked at once, because the four indexes may become current some time
    // after LoadFromStream returns.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return back.IsIndex1Current() && back.IsIndex2Current() && back.IsIndex3Current() &&
               back.IsIndex4Current();
    }));
    NodeLocator l;
    // Node 1 was added at level 1 after node 0 at level 0, so its parent is node 0.
    EXPECT_EQ(back.GetParentNode(1, l, nullptr, 0, nullptr), 0);

    // The spare document comes along through its own stream (which holds a node address, so
    // its bytes differ from one document to the next).
    box.SpareDocument.ParseText(QStringLiteral("{\"a\":1}"));
    // Restreaming after ParseText carries the parsed document, which is why this stream is not
    // compared byte for byte.
    CObjectStream withDocument(testsupport::StreamedBytes(box));
    // The same target loads a second time; the new stream replaces the first load.
    ASSERT_TRUE(back.LoadFromStream(withDocument));
    EXPECT_EQ(back.SpareDocument.GetTextByPath(QStringLiteral("a")), QStringLiteral("1"));
}

// Cut short anywhere, or holding records that do not form the tree they claim, a stream
// takes nothing: the box keeps its own tree.
TEST(TreeBoxStreams, ShortOrDamagedStreamsTakeNothing) {
    rg_VelmarShuXingKuang box;
    Fill(box);
    const QByteArray bytes = testsupport::StreamedBytes(box);
    rg_VelmarShuXingKuang target;
    target.AddNode({.caption = QStringLiteral("keep")});
    target.FontSize = 20;
    // The target's bytes before any load, which every refused load must leave unchanged.
    const QByteArray kept = testsupport::StreamedBytes(target);
    // Covers the "cut short anywhere" half of this test against the same target.
    testsupport::ExpectEveryCutTakesNothing(target, bytes);

    // The buffer is found by searching the stream; requiring an offset above 0 guards the offsets
    // computed from it below.
    const qsizetype bufferAt = bytes.indexOf(box.NodeBuffer());
    ASSERT_GT(bufferAt, 0);
    const qsizetype afterBuffer = bufferAt + box.NodeBuffer().size();
    const qsizetype fixedAt = afterBuffer + 4 + 4 + 4 + 4; // click rename, marker, its length
    // The node count follows the fixed part length by one int.
    const qsizetype countAt = fixedAt + 4;
    // The search starts past the first record's marker, so it finds the second record's marker;
    // the int four bytes after a marker is overwritten below to change a level.
    const qsizetype secondMarker =
        bytes.indexOf(QByteArray("\x01\x02\x03\x04", 4), bufferAt + 2 + 4);
    // Writes v in native byte order over the four bytes at offset at.
    auto putInt = [](QByteArray& b, qsizetype at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"node count above the records", [&](QByteArray& b) { putInt(b, countAt, 4); }},
        {"node count below the records", [&](QByteArray& b) { putInt(b, countAt, 2); }},
        {"negative node count", [&](QByteArray& b) { putInt(b, countAt, -1); }},
        {"compact length for plain records", [&](QByteArray& b) { putInt(b, fixedAt, 18); }},
        {"a level jumps two down", [&](QByteArray& b) { putInt(b, secondMarker + 4, 2); }},
        {"a first level below the top", [&](QByteArray& b) { putInt(b, bufferAt + 2 + 4, 1); }},
        {"a broken marker", [&](QByteArray& b) { b[secondMarker + 3] = 5; }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the damage never builds up from one case to the next.
        QByteArray damaged = bytes;
        c.damage(damaged);
        CObjectStream in(damaged);
        EXPECT_FALSE(target.LoadFromStream(in)) << c.name;
        EXPECT_EQ(testsupport::StreamedBytes(target), kept) << c.name;
    }

    // A selection or top node outside the tree is refused as well.
    for (auto [selected, top] : {std::pair{3, 0}, std::pair{-2, 0}, std::pair{0, 3}}) {
        rg_VelmarShuXingKuang source;
        Fill(source);
        source.SelectedNode = selected;
        source.TopNode = top;
        CObjectStream in(testsupport::StreamedBytes(source));
        EXPECT_FALSE(target.LoadFromStream(in)) << selected << " " << top;
        EXPECT_EQ(testsupport::StreamedBytes(target), kept);
    }
}

namespace {

// A laid-out page whose numbers went round past int shows rows out of order or left of
// the margin.
void ExpectSoundPage(const rg_VelmarShuXingKuang& box, const char* what) {
    // The page the box laid out on its last paint.
    const TreePageLayout& page = box.PageLayout();
    ASSERT_FALSE(page.rows.empty()) << what;
    EXPECT_GT(page.pitch, 0) << what;
    for (const TreeRowLayout& row : page.rows) {
        // Each row must start inside the margin, its text must begin right of the row start and
        // end within the page's content width.
        EXPECT_GE(row.x, box.Margin) << what;
        EXPECT_GE(row.y, box.Margin) << what;
        EXPECT_GT(row.textX, row.x) << what;
        EXPECT_GE(row.textRight, row.textX) << what;
        EXPECT_GE(page.contentWidth, row.textRight) << what;
    }
}

} // namespace

// Sizes, margins, gaps, indents, columns and bar steps beyond what the layout can add up in
// int are refused, and the box keeps its own tree; at their limits they are taken and the
// page paints without going round.
TEST(TreeBoxStreams, SettingsThePainterCannotAddUpAreRefused) {
    using Set = std::function<void(rg_VelmarShuXingKuang&, int32_t)>;
    // Turns a pointer to an int member into a setter, so one Case shape covers every plain member.
    auto field = [](int32_t TreeBoxFields::*member) -> Set {
        return [member](rg_VelmarShuXingKuang& b, int32_t v) { b.*member = v; };
    };
    struct Case {
        const char* name;
        Set set;
        std::vector<int32_t> taken, refused;
    };
    // 0 and 0x7FFF are taken and -1, 0x8000 and INT_MAX refused for each pixel-like member.
    const std::vector<int32_t> pixels = {0, 0x7FFF}, pastPixels = {-1, 0x8000, INT_MAX};
    std::vector<Case> cases = {
        {"margin", field(&TreeBoxFields::Margin), {0, 1000}, {-1, 1001, INT_MAX}},
        {"row gap", field(&TreeBoxFields::RowGap), {0, 1000}, {-1, 1001, INT_MAX}},
        {"left indent", field(&TreeBoxFields::LeftIndent), {0, 10000}, {-1, 10001, INT_MAX}},
        {"level-one indent",
         field(&TreeBoxFields::LevelOneIndent),
         {0, 10000},
         {INT_MIN, 10001, INT_MAX}},
        {"row height", field(&TreeBoxFields::CustomRowHeight), {INT_MIN, 10000}, {10001, INT_MAX}},
        {"font size", field(&TreeBoxFields::FontSize), {-3, 1000}, {1001, INT_MAX}},
        {"vertical arrow step",
         [](rg_VelmarShuXingKuang& b, int32_t v) { b.VerticalBar.f.ArrowStep = v; }, pixels,
         pastPixels},
        {"vertical thumb step",
         [](rg_VelmarShuXingKuang& b, int32_t v) { b.VerticalBar.f.ThumbStep = v; }, pixels,
         pastPixels},
        {"horizontal arrow step",
         [](rg_VelmarShuXingKuang& b, int32_t v) { b.HorizontalBar.f.ArrowStep = v; }, pixels,
         pastPixels},
        {"horizontal thumb step",
         [](rg_VelmarShuXingKuang& b, int32_t v) { b.HorizontalBar.f.ThumbStep = v; }, pixels,
         pastPixels},
    };
    // The page's metrics and the icon size, which the painter adds to the rest.
    for (auto [name, member] : {std::pair{"rows per page", &TreeBoxFields::RowsPerPage},
                                {"metric row height", &TreeBoxFields::RowHeight},
                                {"expand column", &TreeBoxFields::ExpandColumnWidth},
                                {"check column", &TreeBoxFields::CheckColumnWidth},
                                {"icon size", &TreeBoxFields::IconSize},
                                {"box size", &TreeBoxFields::BoxSize},
                                {"text height", &TreeBoxFields::TextHeight}})
        cases.push_back({name, field(member), pixels, pastPixels});

    // One shown box serves every case.
    treetest::ShownTree shown;
    for (const Case& c : cases) {
        for (int32_t v : c.refused) {
            // Rebuilt before each refusal because an earlier taken case left Fill's tree loaded;
            // kept then describes a known tree.
            shown.Build({{"own", 0}, {"tree", 1}});
            const QByteArray kept = testsupport::StreamedBytes(shown.box);
            rg_VelmarShuXingKuang source;
            Fill(source);
            c.set(source, v);
            CObjectStream in(testsupport::StreamedBytes(source));
            EXPECT_FALSE(shown.box.LoadFromStream(in)) << c.name << " " << v;
            EXPECT_TRUE(testsupport::StreamedBytes(shown.box) == kept) << c.name << " " << v;
        }
        for (int32_t v : c.taken) {
            rg_VelmarShuXingKuang source;
            Fill(source);
            // Undoes Fill's Redraw 0 and TopNode 1 before streaming, so that the loaded box can be
            // painted from the first row.
            source.Redraw = 1;
            source.TopNode = 0;
            c.set(source, v);
            CObjectStream in(testsupport::StreamedBytes(source));
            ASSERT_TRUE(shown.box.LoadFromStream(in)) << c.name << " " << v;
            // Paints at the limit value to prove the layout still adds up without wrapping.
            shown.box.LayoutAndPaint(0);
            ExpectSoundPage(shown.box, c.name);
        }
    }
}

// The streams that fuzzing found overflowing the first paint are refused; the box keeps
// its own tree and goes on painting it.
TEST(TreeBoxStreams, StreamsThatOverflowedThePaintAreRefused) {
    treetest::ShownTree shown;
    for (const char* name : {"overflow-1.bin", "overflow-2.bin", "overflow-3.bin"}) {
        QFile file(QStringLiteral(TARNWICK_TEST_DATA_DIR "/tree_box_streams/") +
                   QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // A fresh three-row tree for each file, which a refusal must leave in place.
        shown.Build({{"own", 0}, {"tree", 1}, {"here", 0}});
        const QByteArray kept = testsupport::StreamedBytes(shown.box);
        CObjectStream in(file.readAll());
        const bool taken = shown.box.LoadFromStream(in);
        EXPECT_FALSE(taken) << name;
        if (taken) shown.box.LayoutAndPaint(0); // where the sanitizers catch the overflow
        EXPECT_TRUE(testsupport::StreamedBytes(shown.box) == kept) << name;
        // After a refusal the kept tree must still paint, with all three rows.
        shown.box.LayoutAndPaint(0);
        ExpectSoundPage(shown.box, name);
        EXPECT_EQ(shown.box.PageLayout().rows.size(), 3u) << name;
    }
}

// Reset brings every member back to a new box's value; a copy streams as its source.
TEST(TreeBoxStreams, ResetAndCopyAgreeWithTheStreams) {
    rg_VelmarShuXingKuang fresh;
    rg_VelmarShuXingKuang box;
    Fill(box);
    (void)box.SetCompactRecords(0);

    rg_VelmarShuXingKuang copy;
    // CopyFrom copies the members, so the copy streams the same bytes as its source.
    copy.CopyFrom(box);
    EXPECT_EQ(testsupport::StreamedBytes(copy), testsupport::StreamedBytes(box));
    EXPECT_TRUE(static_cast<TreeBoxFields&>(copy) == static_cast<TreeBoxFields&>(box));
    // IsEqual is false between a copy and its source even though the fields and bytes match, and
    // true only with itself.
    EXPECT_FALSE(copy.IsEqual(box));
    EXPECT_TRUE(copy.IsEqual(copy));

    // Set before Reset to show that Reset keeps the window's Shown flag.
    box.Shown = 1;
    box.Reset();
    EXPECT_EQ(box.Shown, 1);
    box.Shown = 0;
    // After Reset the box streams exactly like a newly built one.
    EXPECT_EQ(testsupport::StreamedBytes(box), testsupport::StreamedBytes(fresh));
    EXPECT_EQ(box.NodeCount(), 0);
    EXPECT_EQ(box.SelectedNode, -1);
    EXPECT_EQ(box.FixedPartLength(), 26);
    EXPECT_EQ(box.VerticalBar.f.ThumbStep, ScrollBarFields().ThumbStep);

    // Compact records come back as compact records.
    rg_VelmarShuXingKuang compact;
    // Compact records can be switched on while this box is still empty, and the call reports 1.
    ASSERT_EQ(compact.SetCompactRecords(1), 1);
    compact.AddNode({.caption = QStringLiteral("c"), .icon = 5});
    CObjectStream in(testsupport::StreamedBytes(compact));
    // Loading into the reset box takes the compact mode from the stream, so its fixed part length
    // becomes 18 instead of 26.
    ASSERT_TRUE(box.LoadFromStream(in));
    EXPECT_EQ(box.CompactRecords(), 1);
    EXPECT_EQ(box.FixedPartLength(), 18);
    NodeLocator l;
    // The icon given to AddNode comes back as the node type.
    EXPECT_EQ(box.GetNodeType(0, l), 5);
}
