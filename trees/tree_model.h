#pragma once
// The data side of the tree box: the packed node buffer, its four offset indexes built in
// the background, and the visible-row table with the selection. No widget code: the tree
// box derives from this class and fills the view hooks (repaint, scroll bar, page rows,
// the events it raises to its owner).
//
// Node records lie back to back in display order (each node followed by its subtree); their
// layout is in `treerec` below. A node is its 0-based record number.
//
// Thread safety: every method runs on the UI thread, except OnPoolTask (the index pool's
// workers) and the static BuildIndex (any thread). Index jobs work on a private copy of
// the buffer and publish results tagged with the generation they were built for; every
// structural edit bumps the generation, so a result is used only while its tag matches,
// and otherwise the scanning path answers. The UI thread never waits for a job.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/event.h"

class rg_VelmarXianChengChiLei;

// One node record: caption (UTF-16LE, n units, no terminator) | marker 01 02 03 04 | fixed
// part. The fields' offsets count from the first byte after the marker; integers are
// little-endian. A caption ends at the first marker at or after its record's start.
namespace treerec {

inline constexpr int kMarkerLength = 4;
inline constexpr int kFullFixedPart = 26;    // with the two colours
inline constexpr int kCompactFixedPart = 18; // compact records: no colours

inline constexpr int kLevel = 0;        // int32: depth, 0 for a top-level node
inline constexpr int kIcon = 4;         // int32: icon index, -1 none (the directory tree: kind)
inline constexpr int kSelectedIcon = 8; // int32: icon while selected, -1: the icon
inline constexpr int kValue = 12;       // int32: the owner's value
inline constexpr int kState = 16;       // byte: expanded (IsExpandedState), bold (1 set)
inline constexpr int kCheck = 17;       // byte: 0, 1, 2 third state, 3 fixed
inline constexpr int kTextColour = 18;  // int32 COLORREF, -1: the box's; full records only
inline constexpr int kBackColour = 22;  // int32 COLORREF, -1: the box's; full records only

// Offset of the first marker at or after `from` (0 when negative), -1 when none.
inline int FindMarker(const char* data, int size, int from) {
    if (from < 0) from = 0;
    const char* p = data + from;
    const char* stop = data + (size - kMarkerLength) + 1; // past the last possible start
    while (p < stop) {
        p = static_cast<const char*>(std::memchr(p, 1, size_t(stop - p)));
        if (!p) return -1;
        if (p[1] == 2 && p[2] == 3 && p[3] == 4) return int(p - data);
        ++p;
    }
    return -1;
}

// Reads the records of a buffer one after the other from a record start, each found as
// every walk of the tree finds it: by the first marker at or after the end of the one
// before, its fixed part wholly inside the buffer.
class Reader {
public:
    Reader(const char* data, int size, int fixedPartLength, int from = 0)
        : data_(data), size_(size), fixedPart_(fixedPartLength), end_(from) {}
    Reader(const QByteArray& buffer, int fixedPartLength, int from = 0)
        : Reader(buffer.constData(), int(buffer.size()), fixedPartLength, from) {}

    // Steps to the next record. False, and nothing moves, at the end of the buffer, when no
    // marker follows, or when the record's fixed part would run past the end.
    bool Next() {
        if (end_ >= size_) return false;
        const int m = FindMarker(data_, size_, end_);
        if (m < 0 || m + kMarkerLength + fixedPart_ > size_) return false;
        start_ = end_;
        marker_ = m;
        end_ = m + kMarkerLength + fixedPart_;
        return true;
    }
    // Where the next record starts: the end of this one, `from` before the first.
    int End() const { return end_; }
    bool AtEnd() const { return end_ >= size_; }

    // The record read last.
    int Start() const { return start_; } // its first caption byte
    int Marker() const { return marker_; }
    int Last() const { return end_ - 1; } // its last byte
    int CaptionBytes() const { return marker_ - start_; }
    QString Caption() const {
        return QString(reinterpret_cast<const QChar*>(data_ + start_), CaptionBytes() / 2);
    }
    int32_t Int(int field) const {
        int32_t v;
        std::memcpy(&v, data_ + marker_ + kMarkerLength + field, 4);
        return v;
    }
    uint8_t Byte(int field) const { return uint8_t(data_[marker_ + kMarkerLength + field]); }
    int32_t Level() const { return Int(kLevel); }

private:
    const char* data_;
    int size_;
    int fixedPart_;
    int start_ = -1;
    int marker_ = -1;
    int end_;
};

} // namespace treerec

// Whether a record's state byte (+16) shows its children. The byte is read as signed:
// 2 and up is expanded, below 2 (from 128 up) collapsed. The row table and the painter
// both decide by this, so a node never shows as open without its rows.
inline bool IsExpandedState(int32_t stateByte) {
    return int8_t(stateByte) >= 2;
}

// Where one record lies: [record start offset, offset of its last byte, level]. Fewer than
// two values held means empty: operations then fill it for the node they are given; a
// filled one is trusted as describing that node.
struct NodeLocator {
    int32_t start = -1;
    int32_t last = -1;
    int32_t level = -1;
    int32_t count = 0; // values held: 0 (empty), 2 or 3
    // The buffer generation this locator was filled from by the tree itself; such a
    // locator needs no check while the generation holds. Not part of its value.
    uint64_t filledFor = 0;

    bool IsEmpty() const { return count < 2; }
    void Clear() { *this = NodeLocator(); }
    void Set(int32_t s, int32_t l, int32_t lv) {
        start = s;
        last = l;
        level = lv;
        count = 3;
        filledFor = 0;
    }
    bool operator==(const NodeLocator& o) const {
        return start == o.start && last == o.last && level == o.level && count == o.count;
    }
};

// A node's parent and next sibling side by side, -1 for none.
struct TreeNodeKin {
    int32_t parent;
    int32_t next;
    bool operator==(const TreeNodeKin&) const = default;
};

// One offset index as a job built it, tagged with the buffer generation it describes.
// Which arrays are filled depends on the index: 1 `starts` (03 04 + int32 start per node,
// then a closing 03 04), 2 `subtreeEnd`, 3 `parent`, `family` and `kin`, 4 `previous` and
// `next`.
// `family` repeats, per node, what a lookup of its parent or next sibling needs, side by
// side: one memory line per node instead of one per array in a large tree. It is read
// only while indexes 1, 3 (and 4 for `next`) are current, so it answers as they would.
struct TreeOffsetIndex {
    struct Family {
        int32_t start; // record start offset
        int32_t level;
        int32_t parent; // -1 for a top-level node
        int32_t next;   // next sibling, 0 for none
        bool operator==(const Family&) const = default;
    };
    uint64_t generation = 0;
    int32_t nodeCount = 0;
    QByteArray starts;
    std::vector<int32_t> subtreeEnd;
    std::vector<int32_t> parent;
    std::vector<Family> family;
    // Index 3 also: per node, half a family record; all that a question for both parent
    // and next sibling reads.
    std::vector<TreeNodeKin> kin;
    std::vector<int32_t> previous;
    std::vector<int32_t> next;
};

// The fields of a new record that a caller names, for the short forms of AddNode,
// AppendRecord and InsertNode: AddNode({.caption = c, .icon = k, .level = 1}). Each call
// reads only the fields its long form uses and writes its own defaults for the rest.
struct NewNode {
    QString caption;
    int32_t icon = 0;
    int32_t selectedIcon = -1; // AppendRecord and InsertNode; AddNode writes -1
    int32_t value = 0;         // AddNode and InsertNode; AppendRecord writes 0
    int32_t state = 0;         // AddNode; the others write 0
    int32_t level = 0;         // AddNode and AppendRecord; InsertNode goes below its parent
};

class TreeBoxModel {
public:
    TreeBoxModel();
    virtual ~TreeBoxModel();
    TreeBoxModel(const TreeBoxModel&) = delete;
    TreeBoxModel& operator=(const TreeBoxModel&) = delete;

    // Field copy of the tree box: nodes, settings, selection and row table. No event
    // bindings; the indexes are built again by this box's own jobs at its next refresh.
    void CopyModelFrom(const TreeBoxModel& other);
    // Back to an empty tree with the default settings and plain records.
    void ResetModel();
    // Takes streamed nodes in place of the tree's own: false, with nothing changed, when the
    // records do not form a tree of nodeCount nodes or pass the size a load takes. The
    // indexes are built afresh, and the row table too when rowTable is set.
    bool AdoptStreamedNodes(const QByteArray& buffer, int32_t nodeCount, int32_t compact,
                            bool rowTable);

    // ---- Settings and state (the tree box's members of the same names) ----------------
    int32_t CheckCycle = 2; // 2: check bytes cycle 0, 1; other values: 0, 1, 2
    int32_t Redraw = 1;     // 0: buffer changes do not repaint
    int32_t UsePool = 0;    // 1: index jobs run on the index pool, else a thread each
    int32_t NoIndexing = 0; // non-zero: painting does not refresh the indexes
    int32_t SelectedNode = -1;
    int32_t SelectCause = 0; // cause handed to the next NodeSelected raised by SelectNode
    int32_t TopNode = 0;     // node painted in the first row

    static constexpr int32_t kMarkerLength = treerec::kMarkerLength; // MarkerLength
    static constexpr int32_t kStateBase = 4;                         // StateBase
    static const QByteArray& RecordMarker();                         // 01 02 03 04
    int32_t MarkerLength() const { return kMarkerLength; }
    int32_t StateBase() const { return kStateBase; }
    int32_t CompactRecords() const { return compactRecords_; }
    int32_t FixedPartLength() const { return fixedPartLength_; } // 26, or 18 compact
    static constexpr int32_t FixedPartLengthFor(int32_t compact) {
        return compact ? treerec::kCompactFixedPart : treerec::kFullFixedPart;
    }
    // Whether the bytes are nodeCount records with fixed parts of `fixedPart` bytes, each
    // caption a whole number of UTF-16 units and each level at most one below the one
    // before (the first 0), the records found as the model finds them: by the first marker
    // after the last; and no more bytes than a load takes.
    static bool RecordsFormTree(const QByteArray& bytes, int32_t nodeCount, int fixedPart);
    // Switches compact records (no colour fields) on or off; only before the first node.
    // Returns 0 and changes nothing when the buffer is not empty.
    int SetCompactRecords(int on);

    const QByteArray& NodeBuffer() const { return nodeBuffer_; }
    int32_t NodeCount() const { return nodeCount_; }
    // Bumped by every edit that moves records or changes their number.
    uint64_t Generation() const { return generation_; }

    // ---- Building (every caption written is cleaned of the record marker) -------------
    // The most bytes the node buffer may hold: every record offset fits an int, and so does
    // the end a walk computes for a record at the last marker. An add, insert (of a batch:
    // all of it) or rename that would pass it fails as one of a bad node or parent does and
    // leaves the tree as it was; a load takes at most half of int's range besides.
    static constexpr qsizetype kNodeBufferLimit =
        qsizetype(INT32_MAX) - kMarkerLength - treerec::kFullFixedPart;
    static qsizetype NodeBufferLimit();
    // Test seam: a lower limit, so that tests reach it without gigabytes; 0 or less sets
    // kNodeBufferLimit again. Returns the limit set before.
    static qsizetype SetNodeBufferLimitForTesting(qsizetype bytes);
    // Appends one record (selected icon -1, check 0, colours -1); only caption, icon,
    // value, state and level are used. Raises NodeAdded; no repaint. Past the limit: no
    // record and no event.
    void AddNode(const QString& caption, int32_t icon, int32_t selectedIcon, int32_t value,
                 int32_t state, int32_t check, int32_t textColour, int32_t backColour,
                 int32_t level, int32_t spare = 0);
    // Appends one record to a caller's batch (value 0, state 0, check 0, colours -1); only
    // caption, icon, selected icon and level are used.
    void AppendRecord(QByteArray& batch, const QString& caption, int32_t icon, int32_t selectedIcon,
                      int32_t value, int32_t state, int32_t check, int32_t textColour,
                      int32_t backColour, int32_t level) const;
    // Mode 0 replaces the node and its subtree with the batch, modes 1 and 2 only its
    // descendants; an empty batch removes. Returns the number of records replaced; 0, with
    // nothing changed, for a bad node or when the buffer would pass the limit.
    int InsertRecords(int32_t node, int32_t mode, const QByteArray& batch, int32_t batchCount,
                      NodeLocator& locator);
    // Inserts a last child of parent (a top-level node at the end when parent < 0).
    // Returns the new node's number; -1, with nothing changed, for a bad parent or when the
    // buffer would pass the limit.
    int InsertNode(int32_t parent, const QString& caption, int32_t icon, int32_t selectedIcon,
                   int32_t value, int32_t state, int32_t check, int32_t textColour,
                   int32_t backColour, NodeLocator& locator, int32_t noRepaint);
    // Empties the tree: no nodes, row table stale, no selection, top node 0.
    void ClearNodes();
    // The same three with the used fields named.
    void AddNode(const NewNode& n) {
        AddNode(n.caption, n.icon, -1, n.value, n.state, 0, -1, -1, n.level);
    }
    void AppendRecord(QByteArray& batch, const NewNode& n) const {
        AppendRecord(batch, n.caption, n.icon, n.selectedIcon, 0, 0, 0, -1, -1, n.level);
    }
    int InsertNode(int32_t parent, const NewNode& n, NodeLocator& locator, int32_t noRepaint) {
        return InsertNode(parent, n.caption, n.icon, n.selectedIcon, n.value, 0, 0, -1, -1, locator,
                          noRepaint);
    }

    // ---- Locating -----------------------------------------------------------------------
    int LocateNode(int32_t node, NodeLocator& locator, int32_t after);
    void GetNodeLocator(int32_t startOffset, NodeLocator& locator) const;
    int CountNodesInRange(const NodeLocator& locator);
    int GetSubtreeRange(int32_t node, NodeLocator& locator, NodeLocator& out, int32_t includeNode);
    // Outputs given as nullptr are not wanted.
    int CollectChildren(int32_t level, QList<int>* nodes, QList<int>* startOffsets,
                        int32_t parent) const;
    int CollectCheckedNodes(QList<int>& nodes, QStringList* captions, QList<int>* values,
                            QList<int>* startOffsets) const;
    int FindFavouritesGroup() const;
    int HasChildren(int32_t node, NodeLocator& locator);
    // outMarker receives the parent's marker offset (-1 when there is none).
    int GetParentNode(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t spare,
                      int32_t* outMarker);
    int FindParentMarker(int32_t node, NodeLocator& locator);
    int GetTopAncestor(int32_t node, NodeLocator& locator);
    // outInt receives -2 when index 4 answered, else the parent's marker offset.
    int GetPreviousSibling(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t spare,
                           int32_t* outInt);
    int GetNextSibling(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t spare,
                       int32_t* outInt);

    // Both answers of GetParentNode and GetNextSibling for a node (both -1 for a bad
    // node). While index 3 describes the buffer, one read of an 8-byte record.
    TreeNodeKin ParentAndNextSibling(int32_t node) {
        if (kinFor_ == generation_ && uint32_t(node) < uint32_t(nodeCount_)) return kin_[node];
        return KinInFull(node);
    }

    // ---- Reading fields (bad node: "", -1, -1, 0, 255, -1; the extra reads: 255, -1, -1)
    QString GetNodeText(int32_t node, NodeLocator& locator);
    int32_t GetNodeLevel(int32_t node, NodeLocator& locator);
    int32_t GetNodeType(int32_t node, NodeLocator& locator);
    int32_t GetNodeValue(int32_t node, NodeLocator& locator);
    int32_t GetNodeState(int32_t node, NodeLocator& locator);
    int32_t GetNodeTextColour(int32_t node, NodeLocator& locator);
    int32_t GetNodeCheck(int32_t node, NodeLocator& locator);        // +17
    int32_t GetNodeSelectedIcon(int32_t node, NodeLocator& locator); // +8
    int32_t GetNodeBackColour(int32_t node, NodeLocator& locator);   // +22, -1 compact
    QString GetCaptionAt(int32_t startOffset) const;

    // ---- Changing fields ------------------------------------------------------------------
    static constexpr int32_t kKeepState = -1;   // SetNode's state: leave it
    static constexpr int32_t kToggleState = -2; // SetNode's state: 0 <-> 2, 1 <-> 3
    static constexpr int32_t kKeepCheck = -1;   // SetNode's check: leave it
    static constexpr int32_t kCycleCheck = -2;  // SetNode's check: the next value (CheckCycle)
    // caption nullopt keeps it; state kKeepState or kToggleState, else stored; check
    // kKeepCheck or kCycleCheck, else stored. Icon, selected icon, value and colours are not
    // used. The short forms below name the common changes. 0, with nothing changed, for a
    // bad node or a caption that would take the buffer past the limit.
    int SetNode(int32_t node, const std::optional<QString>& caption, int32_t icon,
                int32_t selectedIcon, int32_t value, int32_t state, int32_t check,
                int32_t textColour, int32_t backColour, NodeLocator& locator, int32_t noRepaint);
    // SetNode that changes only the caption, only the state byte, or toggles the expansion.
    int SetNodeCaption(int32_t node, const QString& caption, NodeLocator& locator,
                       int32_t noRepaint) {
        return SetNode(node, caption, -1, -1, 0, kKeepState, kKeepCheck, -1, -1, locator,
                       noRepaint);
    }
    int SetNodeState(int32_t node, int32_t state, NodeLocator& locator, int32_t noRepaint) {
        return SetNode(node, std::nullopt, -1, -1, 0, state, kKeepCheck, -1, -1, locator,
                       noRepaint);
    }
    int ToggleExpansion(int32_t node, NodeLocator& locator, int32_t noRepaint) {
        return SetNodeState(node, kToggleState, locator, noRepaint);
    }
    int SetExpanded(int32_t node, int32_t expand, int32_t toggle, NodeLocator& locator);
    int SetCheckState(int32_t node, int32_t value, int32_t cycle, NodeLocator& locator,
                      int32_t noRepaint);

    // ---- Offset indexes -------------------------------------------------------------------
    // Starts the job of every index not built for the current generation. Never waits.
    int RefreshIndexes();
    // The index pool's task handler: tasks 1-4 run jobs 1-4.
    int OnPoolTask(int taskNumber, int, int, const QString&, const QString&, const QString&);
    int IsIndex1Current();
    int IsIndex2Current();
    int IsIndex3Current();
    int IsIndex4Current();
    int32_t ReadIndex1Entry(int32_t n);
    int32_t FindInIndex1(int32_t offset, int32_t fromEntry, int32_t backwards);
    int32_t ReadIndex3Entry(int32_t n);
    // The generation index 1-4 was last started for; -1 until the first start or after
    // MarkIndexStale.
    int64_t IndexBuiltFor(int which) const;
    // The next refresh restarts this index; until then it is not used.
    void MarkIndexStale(int which);
    rg_VelmarXianChengChiLei& IndexPool();
    // True when no job is running or queued.
    bool IndexJobsIdle() const;
    // Index job threads not yet ended and pool tasks still running, over every box. A box
    // that has gone leaves none behind.
    static int LiveIndexJobs();
    // The latest published result of index 1-4 (possibly of an older generation).
    std::shared_ptr<const TreeOffsetIndex> PublishedIndex(int which);
    // Builds all four on the calling thread from the current buffer and publishes them.
    // For tests and benchmarks that need the indexes current without waiting for jobs.
    void BuildIndexesNow();
    // One index built from a buffer; nullptr when the level sequence is broken or the
    // record count disagrees with nodeCount.
    static std::shared_ptr<TreeOffsetIndex> BuildIndex(int which, const QByteArray& buffer,
                                                       int32_t nodeCount, int32_t fixedPartLength,
                                                       uint64_t generation);

    // ---- Visible rows and selection --------------------------------------------------
    const QByteArray& VisibleRowTable() const { return visibleRowTable_; }
    int32_t VisibleRowCount() const { return visibleRowCount_; }
    // start -1: rebuilds the table and returns the row count; a node: appends to out the
    // rows its descendants take when it is expanded and returns their number.
    int CountVisibleRows(int32_t start, NodeLocator& locator, QByteArray* out);
    int FindRowEntry(int32_t node) const;
    int RowOfNode(int32_t node) const;
    int NodeAtRow(int32_t row) const;
    int GetSelectedNode();
    int SelectNode(int32_t node);
    void ScrollIntoView(int32_t node, NodeLocator& locator);
    // The table describes the current buffer (RowTableSize in the tree box's terms).
    bool IsRowTableCurrent() const;
    void MarkRowTableStale();
    // Rebuilds the table when it is stale; returns 1 when it did (drop TopLocatorCache).
    int EnsureRowTable();
    // Inserts or removes the node's visible descendants after its row when its expansion
    // changed; gives up (table and index 1 stale) when the node has no row.
    void PatchVisibleRows(int32_t node, int32_t expanded);

    // ---- View hooks: the tree box overrides these ------------------------------------
    // Repaints from a top node (-1: keep TopNode). Without a view: refreshes the indexes
    // (unless NoIndexing) and the row table, as a paint would.
    virtual void LayoutAndPaint(int32_t start);
    // Raises NodeSelected; returns the handler's result (0 without one).
    virtual int RaiseNodeEvent(int32_t node, int32_t cause, int32_t unchanged);
    // Raises NodeAdded with the record's fields in record order.
    virtual void RaiseNodeAdded(const QString& caption, int32_t icon, int32_t selectedIcon,
                                int32_t value, int32_t state, int32_t check, int32_t textColour,
                                int32_t backColour, int32_t level);
    // Rows that fit entirely on the page (client height less the horizontal bar's room,
    // over RowHeight + RowGap).
    virtual int FullyVisibleRowCount() const;
    // True when node is among the first `rows` entries of the painted page.
    virtual bool PageShowsNode(int32_t node, int32_t rows) const;
    virtual bool HorizontalBarVisible() const;
    virtual int VerticalBarPosition() const;
    virtual int VerticalBarMaximum() const;
    // Sets the vertical bar's position, which repaints from the row it names.
    virtual void SetVerticalBarPosition(int32_t position);

protected:
    // Joins every index job; a deriving class whose overrides the jobs could reach calls
    // it first thing in its destructor (this class's destructor calls it too).
    void StopIndexJobs();

private:
    struct IndexJobs;

    // Low-level record access.
    int FindMarker(int from) const;
    int FindMarkerBackwards(int from) const;
    int FindPatternBackwards(int from, int32_t level) const;
    int32_t ReadInt(int offset) const;
    uint8_t ReadByte(int offset) const;
    bool IsBadLocator(const NodeLocator& l) const;
    bool FillLocator(int32_t node, NodeLocator& locator);
    // Fills the locator and marks it as read from this buffer's generation, so later calls
    // take it without a check (FastLocator, LevelOf).
    void FillTrustedLocator(NodeLocator& locator, int32_t start, int32_t last, int32_t level) const;
    int32_t LevelOf(const NodeLocator& locator) const;
    // Record boundaries: a field of the record the locator names; where the record whose
    // marker is given ends (the next one's start); the marker of the record that ends
    // right before `start`; the marker of the record whose last byte is given.
    int FieldAt(const NodeLocator& locator, int field) const {
        return locator.last - fixedPartLength_ + 1 + field;
    }
    int RecordEndAfter(int marker) const { return marker + kMarkerLength + fixedPartLength_; }
    int MarkerBefore(int start) const { return start - kMarkerLength - fixedPartLength_; }
    int MarkerOfRecordEndingAt(int last) const {
        return last - fixedPartLength_ - kMarkerLength + 1;
    }
    int StartOfRecordWithMarker(int marker) const;
    // The number of the record starting at `start`, which lies before `node`'s record:
    // from the offset index when it is current, else by counting the records between.
    int32_t EarlierNodeAt(int start, int32_t node, const NodeLocator& locator);
    // Writes one record into the node buffer at offset `at` (its size: at the end); the
    // caption must already be clean. False, with nothing changed, when the buffer would
    // pass the limit.
    bool WriteNodeRecord(qsizetype at, const QString& clean, int32_t level, int32_t icon,
                         int32_t selectedIcon, int32_t value, int32_t state);
    void StructureChanged();
    // Drops every index in use and what was read from them; the next reads rebuild.
    void ForgetIndexesInUse();
    void ApplyStateChange(int32_t node, const NodeLocator& locator, uint8_t oldState,
                          uint8_t newState);
    bool CurrentIndex(int which, const TreeOffsetIndex*& out);
    int IsIndexCurrent(int which);
    void AdoptPublished(int which);
    // Index 3's family table when indexes 1 and 3 (and 4 when `withNext`) describe this
    // buffer, else null: the lookups' short path checks currency once through it.
    const TreeOffsetIndex::Family* CurrentFamily(bool withNext);
    const TreeOffsetIndex::Family* CheckFamily(bool withNext);
    TreeNodeKin KinInFull(int32_t node);
    int ParentNodeInFull(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t* outMarker);
    int NextSiblingInFull(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t* outInt);
    // Whether `locator` may be taken as is for `node` on the short path: empty (filled from
    // the family table) or filled here from this very buffer.
    bool FastLocator(int32_t node, const NodeLocator& locator) const {
        return uint32_t(node) < uint32_t(nodeCount_) &&
               (locator.IsEmpty() || (locator.filledFor == generation_ && locator.count == 3));
    }

    QByteArray nodeBuffer_;
    int32_t nodeCount_ = 0;
    int32_t compactRecords_ = 0;
    int32_t fixedPartLength_ = 26;
    uint64_t generation_ = 1;

    QByteArray visibleRowTable_;
    int32_t visibleRowCount_ = 0;
    int64_t rowTableGeneration_ = -1;

    // Per index: the result in use on the UI thread and the generation last requested.
    std::shared_ptr<const TreeOffsetIndex> inUse_[4];
    int64_t builtFor_[4] = {-1, -1, -1, -1};
    // Index 3's family table while indexes 1, 3 and 4 in use are current for `familyFor_`
    // (0: not known); cleared whenever an index in use changes.
    const TreeOffsetIndex::Family* family_ = nullptr;
    uint64_t familyFor_ = 0;
    // Index 3's kin table while that index in use is current for `kinFor_` (0: not known);
    // cleared with `familyFor_`.
    const TreeNodeKin* kin_ = nullptr;
    uint64_t kinFor_ = 0;
    std::unique_ptr<IndexJobs> jobs_;
    EventReceiver receiver_;
};

// Replaces every code unit that takes part in a record marker (at any byte alignment) with
// U+FFFD, so a caption can never split its record.
QString CleanCaption(const QString& caption);
