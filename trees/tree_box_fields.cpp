// The tree box's reset and streams. Every member goes in declaration order; the four
// offset indexes are derived from the node buffer, so they are never written: a load
// checks the records it is given and builds the indexes (and the row table) afresh.
#include <QImage>
#include <algorithm>
#include <utility>

#include "framework/gui/bitmap.h"
#include "trees/tree_box.h"
#include "trees/tree_box_streams.h"

namespace {

// The members the tree box keeps in its model, under their own names.
struct ModelPart {
    int32_t UsePool = 0;
    int32_t NoIndexing = 0;
    QByteArray NodeBuffer;
    QByteArray RecordMarker = TreeBoxModel::RecordMarker();
    int32_t MarkerLength = TreeBoxModel::kMarkerLength;
    int32_t FixedPartLength = 26;
    int32_t NodeCount = 0;
    int32_t Redraw = 1;
    int32_t TopNode = 0;
    int32_t CheckCycle = 2;
    int32_t SelectCause = 0;
    int32_t CompactRecords = 0;
    int32_t SelectedNode = -1;
    int32_t RowTableSize = -1; // -1: the table is stale and carries nothing
    int32_t VisibleRowCount = 0;
    QByteArray VisibleRowTable;
    int32_t StateBase = TreeBoxModel::kStateBase;
};

ModelPart CaptureModel(const rg_VelmarShuXingKuang& box) {
    ModelPart m;
    m.UsePool = box.UsePool;
    m.NoIndexing = box.NoIndexing;
    m.NodeBuffer = box.NodeBuffer();
    m.RecordMarker = box.RecordMarker();
    m.MarkerLength = box.MarkerLength();
    m.FixedPartLength = box.FixedPartLength();
    m.NodeCount = box.NodeCount();
    m.Redraw = box.Redraw;
    m.TopNode = box.TopNode;
    m.CheckCycle = box.CheckCycle;
    m.SelectCause = box.SelectCause;
    m.CompactRecords = box.CompactRecords();
    m.SelectedNode = box.SelectedNode;
    if (box.IsRowTableCurrent()) {
        m.RowTableSize = int32_t(box.NodeBuffer().size());
        m.VisibleRowCount = box.VisibleRowCount();
        m.VisibleRowTable = box.VisibleRowTable();
    }
    m.StateBase = box.StateBase();
    return m;
}

// What a reload can take: the fixed record layout, and a selection and top node inside the
// tree the records form.
bool Acceptable(const ModelPart& m) {
    const int fixedPart = TreeBoxModel::FixedPartLengthFor(m.CompactRecords);
    return m.RecordMarker == TreeBoxModel::RecordMarker() &&
           m.MarkerLength == TreeBoxModel::kMarkerLength &&
           m.StateBase == TreeBoxModel::kStateBase &&
           (m.CompactRecords == 0 || m.CompactRecords == 1) && m.FixedPartLength == fixedPart &&
           m.SelectedNode >= -1 && m.SelectedNode < m.NodeCount && m.TopNode >= 0 &&
           m.TopNode < std::max(m.NodeCount, 1) &&
           TreeBoxModel::RecordsFormTree(m.NodeBuffer, m.NodeCount, fixedPart);
}

// The largest settings a load takes; no real tree comes near them. The layout adds them up
// in int, scaled by the DPI factor: at these limits a row's edges stay far inside int (a
// level's indent, which grows with the tree's depth, is summed wide and bounded there).
constexpr int32_t kMaxSpacing = 1000;    // Margin, RowGap: pixels
constexpr int32_t kMaxUnits = 10000;     // LeftIndent, LevelOneIndent, CustomRowHeight: 96-dpi
constexpr int32_t kMaxFontPoints = 1000; // FontSize; 0 and below leave the font's own size
// Sizes, columns and counts of one page (the painter works most out afresh, the icon size is
// the last icon's), and the bars' steps: small enough that one times another still fits.
constexpr int32_t kMaxPixels = 0x7FFF;

bool Within(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}

// What the layout and the bars compute with, inside the limits above. A row height below 1
// means the text height, whatever its value.
bool SettingsInRange(const TreeBoxFields& f, const ScrollBarFields& vertical,
                     const ScrollBarFields& horizontal) {
    for (int32_t v : {f.Margin, f.RowGap})
        if (!Within(v, 0, kMaxSpacing)) return false;
    for (int32_t v : {f.LeftIndent, f.LevelOneIndent})
        if (!Within(v, 0, kMaxUnits)) return false;
    for (int32_t v : {f.RowsPerPage, f.RowHeight, f.ExpandColumnWidth, f.CheckColumnWidth,
                      f.IconSize, f.BoxSize, f.TextHeight, vertical.ArrowStep, vertical.ThumbStep,
                      horizontal.ArrowStep, horizontal.ThumbStep})
        if (!Within(v, 0, kMaxPixels)) return false;
    return f.CustomRowHeight <= kMaxUnits && f.FontSize <= kMaxFontPoints;
}

// The members of one tree box in declaration order, for a writer or a reader. The
// children without settings of their own (canvases, beds, editor, timers), the drop
// target, the locks and the index pool carry nothing.
template <class IO, class F, class M, class Bar, class Doc>
void Members(IO& io, F& f, M& m, Bar& vertical, Bar& horizontal, Doc& doc) {
    io(f.DroppedFiles, f.LeftIndent, f.LevelOneIndent, m.UsePool, f.NoCheckLevel, f.CountLevel,
       m.NoIndexing, f.NodeColourHook, f.SelectedBackHook, f.CaptionHook, f.ColourMode,
       f.HighlightColour, f.DimColour, f.SnapToEnd, f.NoHorizontalBar, f.DisabledLook, f.SpareText);
    io(doc, vertical, horizontal);
    io(m.NodeBuffer, f.ClickRename, m.RecordMarker, m.MarkerLength, m.FixedPartLength, m.NodeCount,
       f.RowsPerPage, f.TextColour, f.TextBackColour, f.BackColour, f.RowHeight,
       f.ExpandColumnWidth, f.CheckColumnWidth, f.IconSize, f.BoxSize, f.TextHeight, f.IconList,
       f.IconModes, m.Redraw, m.TopNode, m.CheckCycle, f.VerticalBarShown, f.HorizontalBarShown,
       f.HoverNode, m.SelectCause, f.PointerRow, f.LastHoverNode);
    io(f.PageRowNodes, f.PageExpandX, f.PageCheckX, f.PageSpanLeft, f.PageSpanRight,
       f.TopLocatorCache);
    io(m.CompactRecords, f.FullRowSelect, f.ClearOnEmptyClick, f.CustomRowHeight, f.FontFace,
       f.FontSize, m.SelectedNode, f.Margin, f.RowGap, f.HoverUnderline, f.ShowLines,
       f.ShowCheckBoxes, m.RowTableSize, m.VisibleRowCount, m.VisibleRowTable);
    io(m.StateBase, f.Shown, f.KeyMoveIdle, f.RowTooltips, f.ClickBusy, f.AlwaysRaiseSelect,
       f.RenameArmed, f.ReleaseRow, f.Renaming);
}

void TakeBarSettings(ScrollBarFields& to, const ScrollBarFields& from) {
    to.ArrowStep = from.ArrowStep;
    to.ThumbStep = from.ThumbStep;
    to.PaintEnabled = from.PaintEnabled;
}

} // namespace

// ---- the stream walkers shared with the directory tree and the picker ------------------

void StreamWriter::Put(const QImage& v) {
    s.Write(ImagePngBytes(v));
}

void StreamWriter::Put(const DirMount& v) {
    s.WriteAll(v.mountPoint, v.label, int32_t(v.holdsRoot ? 1 : 0));
}

void StreamWriter::Put(const QHash<int, QString>& v) {
    QList<int> keys = v.keys();
    std::sort(keys.begin(), keys.end()); // one byte sequence for one content
    s.Write(int32_t(keys.size()));
    for (int k : keys)
        s.WriteAll(int32_t(k), v.value(k));
}

void StreamWriter::Put(const NodeLocator& v) {
    const int32_t values[3] = {v.start, v.last, v.level};
    const int32_t n = v.IsEmpty() ? 0 : std::clamp(v.count, 2, 3);
    s.Write(n);
    for (int32_t i = 0; i < n; ++i)
        s.Write(values[i]);
}

void StreamReader::Get(QImage& v) {
    QByteArray bytes;
    s.Read(bytes);
    v = bytes.isEmpty() ? QImage() : QImage::fromData(bytes, "PNG");
}

void StreamReader::Get(DirMount& v) {
    int32_t holdsRoot = 0;
    s.ReadAll(v.mountPoint, v.label, holdsRoot);
    v.holdsRoot = holdsRoot != 0;
}

void StreamReader::Get(QHash<int, QString>& v) {
    v.clear();
    int32_t n = 0;
    s.Read(n);
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        int32_t k = 0;
        QString text;
        s.ReadAll(k, text);
        if (s.Status() == 0) v.insert(k, text);
    }
}

void StreamReader::Get(NodeLocator& v) {
    QList<int> values;
    Get(values);
    v.Clear();
    if (values.size() == 2) {
        v.start = values[0];
        v.last = values[1];
        v.count = 2;
    } else if (values.size() == 3) {
        v.Set(values[0], values[1], values[2]);
    }
}

// ---- the tree box ------------------------------------------------------------------------

void rg_VelmarShuXingKuang::Reset() {
    const int32_t shown = Shown; // the state of this box's own window
    static_cast<TreeBoxFields&>(*this) = TreeBoxFields();
    Shown = shown;
    page_ = {}; // nothing of the old page can be clicked any more
    ResetModel();
    SpareDocument.Reset();
    const ScrollBarFields defaults;
    TakeBarSettings(VerticalBar.f, defaults);
    TakeBarSettings(HorizontalBar.f, defaults);
}

void rg_VelmarShuXingKuang::SaveToStream(CObjectStream& s) const {
    const ModelPart m = CaptureModel(*this);
    StreamWriter w{s};
    Members(w, static_cast<const TreeBoxFields&>(*this), m, VerticalBar.f, HorizontalBar.f,
            SpareDocument);
}

bool rg_VelmarShuXingKuang::LoadFromStream(CObjectStream& s) {
    TreeBoxFields f;
    ModelPart m;
    ScrollBarFields vertical, horizontal;
    rg_VelmarJSONLei doc;
    StreamReader r{s};
    Members(r, f, m, vertical, horizontal, doc);
    if (s.Status() != 0 || !Acceptable(m) || !SettingsInRange(f, vertical, horizontal))
        return false;

    const int32_t shown = Shown; // the state of this box's own window
    static_cast<TreeBoxFields&>(*this) = std::move(f);
    Shown = shown;
    page_ = {}; // the page of another tree: the next paint lays this one out
    CheckCycle = m.CheckCycle;
    Redraw = m.Redraw;
    UsePool = m.UsePool;
    NoIndexing = m.NoIndexing;
    SelectCause = m.SelectCause;
    AdoptStreamedNodes(m.NodeBuffer, m.NodeCount, m.CompactRecords,
                       m.RowTableSize == m.NodeBuffer.size());
    SelectedNode = m.SelectedNode;
    TopNode = m.TopNode;
    SpareDocument = std::move(doc);
    // The bars' positions and sizes belong to this box's window: painting sets them.
    TakeBarSettings(VerticalBar.f, vertical);
    TakeBarSettings(HorizontalBar.f, horizontal);
    return true;
}
