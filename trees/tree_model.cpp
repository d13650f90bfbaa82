#include "trees/tree_model.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/thread_pool.h"

using namespace treerec;

namespace {

constexpr uint8_t kMarker[4] = {1, 2, 3, 4};

// Generations are unique across all tree boxes and increase on each thread, so a job
// still running for one box can never publish a tag that matches another buffer. Each
// thread takes them from the shared counter in blocks: one bump per added node must stay
// cheap.
uint64_t NextGeneration() {
    static std::atomic<uint64_t> counter{1};
    constexpr uint64_t kBlock = 4096;
    thread_local uint64_t next = 0, end = 0;
    if (next == end) {
        next = counter.fetch_add(kBlock, std::memory_order_relaxed) + 1;
        end = next + kBlock;
    }
    return next++;
}

int32_t LoadInt(const char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StoreInt(char* p, int32_t v) {
    std::memcpy(p, &v, 4);
}

// The index entry rows: 03 04 + int32 per entry, and a closing 03 04.
constexpr int kEntryBytes = 6;

void AppendEntry(QByteArray& out, int32_t v) {
    char e[kEntryBytes] = {3, 4};
    StoreInt(e + 2, v);
    out.append(e, kEntryBytes);
}

// The value of entry n of such a table.
int32_t EntryAt(const char* table, int n) {
    return LoadInt(table + kEntryBytes * n + 2);
}
int32_t EntryAt(const QByteArray& table, int n) {
    return EntryAt(table.constData(), n);
}

// Entries strictly increase, so the entry holding `value` is found by bisection.
int BisectEntries(const QByteArray& table, int entries, int32_t value) {
    int lo = 0, hi = entries - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int32_t v = EntryAt(table, mid);
        if (v == value) return mid;
        if (v < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// What one job builds from: a private copy of the buffer, shared by the jobs of one
// refresh, and what the buffer was at the time. A plain copy, not the node buffer's own
// shared storage, so the UI thread's writes never depend on when a job lets go of it.
struct IndexRequest {
    std::shared_ptr<const std::vector<char>> copy; // null: build from `data` directly
    const char* data = nullptr;
    int size = 0;
    int32_t nodeCount = 0;
    int32_t fixedPartLength = 26;
    uint64_t generation = 0;
};

IndexRequest RequestOver(const QByteArray& buffer, int32_t nodeCount, int32_t fixedPartLength,
                         uint64_t generation) {
    return IndexRequest{nullptr,   buffer.constData(), int(buffer.size()),
                        nodeCount, fixedPartLength,    generation};
}

// Builds one index; nullptr when cancelled, or when the buffer breaks the level rules or
// holds another number of records than nodeCount.
template <class Cancel>
std::shared_ptr<TreeOffsetIndex> Build(int which, const IndexRequest& req, Cancel cancelled) {
    const int size = req.size;
    const int n = req.nodeCount;
    if (size == 0 || n <= 0) return nullptr;
    auto idx = std::make_shared<TreeOffsetIndex>();
    idx->generation = req.generation;
    idx->nodeCount = n;
    switch (which) {
    case 1:
        idx->starts.reserve(kEntryBytes * qsizetype(n) + 2);
        break;
    case 2:
        idx->subtreeEnd.assign(size_t(n), 0);
        break;
    case 3:
        idx->parent.reserve(size_t(n));
        idx->family.reserve(size_t(n));
        idx->kin.reserve(size_t(n));
        break;
    default:
        idx->previous.reserve(size_t(n));
        idx->next.assign(size_t(n), 0);
        break;
    }
    std::vector<int32_t> stack;  // open nodes, one per level
    std::vector<int32_t> lastAt; // index 3: the last node seen at each level, or -1
    int32_t prevLevel = -1;
    Reader record(req.data, size, req.fixedPartLength);
    int i = 0;
    while (!record.AtEnd()) {
        if ((i & 255) == 0 && cancelled()) return nullptr;
        if (!record.Next() || i >= n) return nullptr;
        const int p = record.Start();
        const int32_t level = record.Level();
        if (level < 0 || level > prevLevel + 1) return nullptr;
        switch (which) {
        case 1:
            AppendEntry(idx->starts, p);
            break;
        case 2:
            // Every open node at this level or deeper ends with the node just passed.
            while (!stack.empty() && int32_t(stack.size()) - 1 >= level) {
                const int32_t open = stack.back();
                stack.pop_back();
                if (i - 1 > open) idx->subtreeEnd[size_t(open)] = i - 1;
            }
            stack.push_back(i);
            break;
        case 3: {
            stack.resize(size_t(level) + 1);
            stack[size_t(level)] = i;
            const int32_t parent = level == 0 ? -1 : stack[size_t(level) - 1];
            idx->parent.push_back(parent);
            if (int32_t(lastAt.size()) < level + 1) lastAt.resize(size_t(level) + 1, -1);
            if (level > prevLevel) lastAt[size_t(level)] = -1; // first child of its parent
            if (lastAt[size_t(level)] >= 0) {
                idx->family[size_t(lastAt[size_t(level)])].next = i;
                idx->kin[size_t(lastAt[size_t(level)])].next = i;
            }
            lastAt[size_t(level)] = i;
            idx->family.push_back({p, level, parent, 0});
            idx->kin.push_back({parent, -1});
            break;
        }
        default: {
            if (int32_t(stack.size()) < level + 1) stack.resize(size_t(level) + 1, -1);
            if (level > prevLevel) stack[size_t(level)] = -1; // first child of its parent
            const int32_t prev = stack[size_t(level)];
            idx->previous.push_back(prev);
            if (prev >= 0) idx->next[size_t(prev)] = i;
            stack[size_t(level)] = i;
            break;
        }
        }
        prevLevel = level;
        ++i;
    }
    if (i != n) return nullptr;
    if (which == 1) {
        idx->starts.append('\x03');
        idx->starts.append('\x04');
    } else if (which == 2) {
        while (!stack.empty()) {
            const int32_t open = stack.back();
            stack.pop_back();
            if (n - 1 > open) idx->subtreeEnd[size_t(open)] = n - 1;
        }
    }
    return idx;
}

// Every record marker in a caption's bytes, at either alignment, puts 01 or 02 into the
// high byte of one of its units.
inline bool MayStartMarker(char16_t unit) {
    return char16_t(unit - 0x0100) < 0x0200;
}

#if defined(__SSE2__)
// Whether any of the eight units at u may start a marker.
inline bool MayStartInEight(const char16_t* u) {
    const __m128i high = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)), 8);
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(high, _mm_set1_epi16(1)),
                                     _mm_cmpeq_epi16(high, _mm_set1_epi16(2)));
    return _mm_movemask_epi8(hit) != 0;
}
#endif

// The first unit that may start a marker, n when none does. Eight units are tested at a
// time where the processor allows, so the usual caption, which holds none, is passed in a
// step or two.
qsizetype FirstMarkerCandidate(const char16_t* u, qsizetype n) {
    qsizetype k = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        for (; k + 8 <= n; k += 8)
            if (MayStartInEight(u + k)) break;
        // No candidate in the whole steps: the last units in one step overlapping them.
        if (k + 8 > n && !MayStartInEight(u + n - 8)) return n;
    }
#endif
    for (; k < n; ++k)
        if (MayStartMarker(u[k])) return k;
    return n;
}

const char16_t* UnitsOf(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.constData());
}

// The caption as a record holds it: the caller's own when it holds no marker, so the usual
// write copies nothing; else the cleaned copy, kept in `cleaned`.
const QString& CleanedCaption(const QString& caption, QString& cleaned) {
    const qsizetype n = caption.size();
    if (FirstMarkerCandidate(UnitsOf(caption), n) + 1 >= n) return caption;
    cleaned = CleanCaption(caption);
    return cleaned;
}

} // namespace

QString CleanCaption(const QString& caption) {
    // The marker's bytes 01 02 03 04 in UTF-16LE are either the units 0201 0403 or, one byte
    // off, 01xx 0302 xx04. Replacing the unit that holds the 02 with U+FFFD breaks either
    // form, and U+FFFD cannot start a new one.
    const qsizetype n = caption.size();
    const char16_t* u = UnitsOf(caption);
    QString out;
    for (qsizetype k = FirstMarkerCandidate(u, n); k + 1 < n; ++k) {
        const char16_t high = u[k] >> 8;
        if (high != 0x01 && high != 0x02) continue; // neither form can start here
        qsizetype hit = -1;
        if (u[k] == 0x0201 && u[k + 1] == 0x0403)
            hit = k;
        else if (high == 0x01 && u[k + 1] == 0x0302 && k + 2 < n && (u[k + 2] & 0xFF) == 0x04)
            hit = k + 1;
        if (hit < 0) continue;
        if (out.isNull()) out = caption;
        out[hit] = QChar(0xFFFD);
    }
    return out.isNull() ? caption : out;
}

// ---- Index jobs ------------------------------------------------------------------------

namespace {
std::atomic<int> g_liveIndexJobs{0};
} // namespace

struct TreeBoxModel::IndexJobs {
    struct Slot {
        std::mutex lock; // guards everything below but `pending`
        bool claimed = false;
        std::atomic<int> pending{0};
        std::optional<IndexRequest> request; // the newest buffer to build for
        std::atomic<bool> newer{false};      // a request waits that a running build lacks
        std::shared_ptr<const TreeOffsetIndex> published;
        std::atomic<bool> fresh{false}; // published changed since the UI thread took it
    };
    struct OwnThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    Slot jobSlots[4];
    std::atomic<bool> stopping{false};
    std::vector<OwnThread> threads; // UI thread only
    std::unique_ptr<rg_VelmarXianChengChiLei> pool = std::make_unique<rg_VelmarXianChengChiLei>();

    void Publish(Slot& s, std::shared_ptr<const TreeOffsetIndex> idx) {
        // Jobs of several generations can finish out of order; keep the newest.
        if (s.published && s.published->generation > idx->generation) return;
        s.published = std::move(idx);
        s.fresh.store(true, std::memory_order_release);
    }

    // One job run: claim, build from the newest request, publish, and start over while
    // newer requests arrive. A second start while claimed only sets `pending`; the running
    // job gives up a build once a newer request waits, since its result would be stale.
    void Run(int which) {
        Slot& s = jobSlots[which - 1];
        {
            std::lock_guard g(s.lock);
            if (s.claimed) {
                s.pending.store(1, std::memory_order_relaxed);
                return;
            }
            s.claimed = true;
        }
        for (;;) {
            IndexRequest req;
            {
                std::lock_guard g(s.lock);
                s.pending.store(0, std::memory_order_relaxed);
                if (!s.request || stopping.load()) {
                    s.claimed = false;
                    return;
                }
                req = std::move(*s.request);
                s.request.reset();
                s.newer.store(false, std::memory_order_relaxed);
            }
            auto idx = Build(which, req, [&] {
                return s.newer.load(std::memory_order_relaxed) || stopping.load();
            });
            req = IndexRequest(); // the copy goes as soon as it is not needed
            std::lock_guard g(s.lock);
            if (idx) Publish(s, std::move(idx));
            if (!s.request || stopping.load()) {
                s.claimed = false;
                s.pending.store(0, std::memory_order_relaxed);
                return;
            }
        }
    }

    bool Idle() {
        for (Slot& s : jobSlots) {
            std::lock_guard g(s.lock);
            if (s.claimed || s.request) return false;
        }
        return true;
    }

    void Stop() {
        stopping.store(true);
        if (pool) {
            pool->SetThreadCount(0);
            pool.reset(); // joins its workers
        }
        for (OwnThread& t : threads)
            if (t.thread.joinable()) t.thread.join();
        threads.clear();
    }

    void ReapThreads() {
        for (auto it = threads.begin(); it != threads.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// ---- The spare node buffer ----------------------------------------------------------------

namespace {

// The node buffer of the last tree that was cleared, kept for the next tree that grows one.
// Building a tree writes every byte of its buffer, and memory handed back to the system
// costs a page fault per page to get again: on some machines more than the building itself.
// One buffer is kept, of a size a common tree reaches; a larger one goes back at once.
constexpr qsizetype kMinSpareBytes = qsizetype(64) << 10;
constexpr qsizetype kMaxSpareBytes = qsizetype(32) << 20;

std::mutex& SpareLock() {
    static std::mutex lock;
    return lock;
}
QByteArray& SpareBuffer() {
    static QByteArray spare;
    return spare;
}

// Empties the buffer, keeping its memory as the spare when it is this tree's alone and of a
// size worth keeping.
void ReleaseNodeBuffer(QByteArray& buffer) {
    QByteArray old = std::exchange(buffer, QByteArray());
    const qsizetype capacity = old.capacity();
    if (!old.isDetached() || capacity < kMinSpareBytes || capacity > kMaxSpareBytes) return;
    old.resize(0); // keeps the memory
    std::lock_guard<std::mutex> guard(SpareLock());
    if (capacity > SpareBuffer().capacity()) std::swap(SpareBuffer(), old);
}

// Before a buffer grows to `needed` bytes: the spare takes its place when the spare holds
// that much, so the growth reuses memory already mapped.
void GrowFromSpare(QByteArray& buffer, qsizetype needed) {
    if (needed <= buffer.capacity() || needed < kMinSpareBytes) return;
    QByteArray spare;
    {
        std::lock_guard<std::mutex> guard(SpareLock());
        if (SpareBuffer().capacity() < needed) return;
        spare = std::exchange(SpareBuffer(), QByteArray());
    }
    spare.append(buffer);
    ReleaseNodeBuffer(buffer); // a smaller block of its own may become the spare
    buffer = std::move(spare);
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

TreeBoxModel::TreeBoxModel() : jobs_(std::make_unique<IndexJobs>()) {
    generation_ = NextGeneration();
    jobs_->pool->RunTask.Bind([this](int task, int a, int b, QString t1, QString t2,
                                     QString t3) { return OnPoolTask(task, a, b, t1, t2, t3); },
                              receiver_.ReceiverRef());
}

TreeBoxModel::~TreeBoxModel() {
    StopIndexJobs();
    ReleaseNodeBuffer(nodeBuffer_);
}

void TreeBoxModel::StopIndexJobs() {
    if (jobs_) jobs_->Stop();
}

void TreeBoxModel::CopyModelFrom(const TreeBoxModel& o) {
    if (&o == this) return;
    CheckCycle = o.CheckCycle;
    Redraw = o.Redraw;
    UsePool = o.UsePool;
    NoIndexing = o.NoIndexing;
    SelectedNode = o.SelectedNode;
    SelectCause = o.SelectCause;
    TopNode = o.TopNode;
    nodeBuffer_ = o.nodeBuffer_;
    nodeCount_ = o.nodeCount_;
    compactRecords_ = o.compactRecords_;
    fixedPartLength_ = o.fixedPartLength_;
    // A generation of this box's own: the copy's indexes are built afresh by its own jobs,
    // and nothing still running here can pass for them.
    StructureChanged();
    visibleRowTable_ = o.visibleRowTable_;
    visibleRowCount_ = o.visibleRowCount_;
    rowTableGeneration_ = o.IsRowTableCurrent() ? int64_t(generation_) : -1;
    ForgetIndexesInUse();
}

void TreeBoxModel::ResetModel() {
    CheckCycle = 2;
    Redraw = 1;
    UsePool = 0;
    NoIndexing = 0;
    SelectCause = 0;
    ClearNodes();
    compactRecords_ = 0;
    fixedPartLength_ = 26;
    visibleRowTable_.clear();
    visibleRowCount_ = 0;
    ForgetIndexesInUse();
}

bool TreeBoxModel::AdoptStreamedNodes(const QByteArray& buffer, int32_t nodeCount, int32_t compact,
                                      bool rowTable) {
    if (compact != 0 && compact != 1) return false;
    const int fixedPart = FixedPartLengthFor(compact);
    if (!RecordsFormTree(buffer, nodeCount, fixedPart)) return false;
    nodeBuffer_ = buffer;
    nodeCount_ = nodeCount;
    compactRecords_ = compact;
    fixedPartLength_ = fixedPart;
    // A generation of this box's own: nothing built for the old tree can pass for the new.
    StructureChanged();
    visibleRowTable_.clear();
    visibleRowCount_ = 0;
    MarkRowTableStale();
    ForgetIndexesInUse();
    if (rowTable) EnsureRowTable();
    if (!NoIndexing) RefreshIndexes();
    return true;
}

const QByteArray& TreeBoxModel::RecordMarker() {
    static const QByteArray marker(reinterpret_cast<const char*>(kMarker), 4);
    return marker;
}

bool TreeBoxModel::RecordsFormTree(const QByteArray& bytes, int32_t nodeCount, int fixedPart) {
    // A load takes at most half of int's range, and never more than the model may hold.
    if (nodeCount < 0 || bytes.size() > std::min<qsizetype>(INT_MAX / 2, NodeBufferLimit()))
        return false;
    Reader record(bytes, fixedPart);
    int32_t previous = -1;
    for (int32_t i = 0; i < nodeCount; ++i) {
        if (!record.Next() || record.CaptionBytes() % 2 != 0) return false;
        const int32_t level = record.Level();
        if (level < 0 || level > previous + 1) return false;
        previous = level;
    }
    return record.End() == bytes.size();
}

int TreeBoxModel::SetCompactRecords(int on) {
    if (!nodeBuffer_.isEmpty()) return 0;
    compactRecords_ = on ? 1 : 0;
    fixedPartLength_ = FixedPartLengthFor(compactRecords_);
    return 1;
}

void TreeBoxModel::StructureChanged() {
    generation_ = NextGeneration();
}

// ---- Low-level access ----------------------------------------------------------------

int TreeBoxModel::FindMarker(int from) const {
    return treerec::FindMarker(nodeBuffer_.constData(), int(nodeBuffer_.size()), from);
}

// The last marker starting at or before `last` for which accept(offset) holds.
template <class Accept> int FindMarkerBackwardsIn(const char* d, int last, Accept accept) {
    for (int p = last; p >= 0; --p) {
        const void* hit = memrchr(d, 1, size_t(p) + 1);
        if (!hit) return -1;
        p = int(static_cast<const char*>(hit) - d);
        if (d[p + 1] == 2 && d[p + 2] == 3 && d[p + 3] == 4 && accept(p)) return p;
    }
    return -1;
}

int TreeBoxModel::FindMarkerBackwards(int from) const {
    return FindMarkerBackwardsIn(nodeBuffer_.constData(),
                                 std::min(from, int(nodeBuffer_.size()) - kMarkerLength),
                                 [](int) { return true; });
}

// The last marker at or before `from` that is followed by the int32 level.
int TreeBoxModel::FindPatternBackwards(int from, int32_t level) const {
    const char* d = nodeBuffer_.constData();
    return FindMarkerBackwardsIn(
        d, std::min(from, int(nodeBuffer_.size()) - kMarkerLength - 4),
        [&](int p) { return LoadInt(d + p + kMarkerLength + kLevel) == level; });
}

int32_t TreeBoxModel::ReadInt(int offset) const {
    if (offset < 0 || offset + 4 > nodeBuffer_.size()) return 0;
    return LoadInt(nodeBuffer_.constData() + offset);
}

uint8_t TreeBoxModel::ReadByte(int offset) const {
    if (offset < 0 || offset >= nodeBuffer_.size()) return 0;
    return uint8_t(nodeBuffer_.at(offset));
}

// A filled locator is bad when the next marker from its start lies beyond its last byte,
// or when its record does not fit the buffer.
bool TreeBoxModel::IsBadLocator(const NodeLocator& l) const {
    if (l.start < 0 || l.last < l.start || l.last >= nodeBuffer_.size()) return true;
    const int m = FindMarker(l.start);
    return m < 0 || m > l.last || FieldAt(l, kLevel) < l.start + kMarkerLength;
}

// Fills an empty locator; checks a filled one. False: bad node.
bool TreeBoxModel::FillLocator(int32_t node, NodeLocator& locator) {
    if (node < 0 || node >= nodeCount_) return false;
    if (locator.IsEmpty()) return LocateNode(node, locator, 0) == 1;
    if (locator.filledFor == generation_) return true; // filled here from this very buffer
    return !IsBadLocator(locator);
}

int32_t TreeBoxModel::LevelOf(const NodeLocator& locator) const {
    if (locator.filledFor == generation_ && locator.count == 3) return locator.level;
    return ReadInt(FieldAt(locator, kLevel));
}

void TreeBoxModel::FillTrustedLocator(NodeLocator& locator, int32_t start, int32_t last,
                                      int32_t level) const {
    locator.Set(start, last, level);
    locator.filledFor = generation_;
}

int TreeBoxModel::StartOfRecordWithMarker(int marker) const {
    const int prev = FindMarkerBackwards(marker - 1);
    return prev < 0 ? 0 : RecordEndAfter(prev);
}

namespace {

// The node buffer's limit; lowered only by tests. Read here without a call: every added
// node asks.
std::atomic<qsizetype> g_nodeBufferLimit{TreeBoxModel::kNodeBufferLimit};

qsizetype Limit() {
    return g_nodeBufferLimit.load(std::memory_order_relaxed);
}

// Writes one record at offset `at` of out (its size: at the end); the caption must already
// be clean. Inline where the node buffer grows: a whole tree is added through it.
inline void WriteRecordBytes(QByteArray& out, qsizetype at, const QString& clean, int fixedPart,
                             int32_t level, int32_t icon, int32_t selectedIcon, int32_t value,
                             int32_t state) {
    // Marker and fixed part in one piece: a whole tree is built record by record.
    char tail[kMarkerLength + kFullFixedPart];
    std::memcpy(tail, kMarker, kMarkerLength);
    char* fixed = tail + kMarkerLength;
    StoreInt(fixed + kLevel, level);
    StoreInt(fixed + kIcon, icon);
    StoreInt(fixed + kSelectedIcon, selectedIcon);
    StoreInt(fixed + kValue, value);
    fixed[kState] = char(uint8_t(state));
    fixed[kCheck] = 0;
    StoreInt(fixed + kTextColour, -1);
    StoreInt(fixed + kBackColour, -1);
    const qsizetype captionBytes = clean.size() * 2;
    const qsizetype tailBytes = kMarkerLength + fixedPart;
    const qsizetype before = out.size();
    // One resize per record: the allocation grows geometrically and in place (realloc),
    // where an append per field would copy the whole buffer into each larger block. Only
    // the records after `at` move.
    out.resize(before + captionBytes + tailBytes);
    char* d = out.data();
    if (at < before) std::memmove(d + at + captionBytes + tailBytes, d + at, size_t(before - at));
    if (captionBytes > 0) std::memcpy(d + at, clean.constData(), size_t(captionBytes));
    std::memcpy(d + at + captionBytes, tail, size_t(tailBytes));
}

} // namespace

static_assert(TreeBoxModel::kNodeBufferLimit + kMarkerLength + kFullFixedPart <= INT_MAX,
              "a walk's offsets past the last record must fit an int");

qsizetype TreeBoxModel::NodeBufferLimit() {
    return Limit();
}

qsizetype TreeBoxModel::SetNodeBufferLimitForTesting(qsizetype bytes) {
    return g_nodeBufferLimit.exchange(bytes > 0 ? bytes : kNodeBufferLimit);
}

bool TreeBoxModel::WriteNodeRecord(qsizetype at, const QString& clean, int32_t level, int32_t icon,
                                   int32_t selectedIcon, int32_t value, int32_t state) {
    const qsizetype needed =
        nodeBuffer_.size() + clean.size() * 2 + kMarkerLength + fixedPartLength_;
    if (needed > Limit()) return false;
    GrowFromSpare(nodeBuffer_, needed);
    WriteRecordBytes(nodeBuffer_, at, clean, fixedPartLength_, level, icon, selectedIcon, value,
                     state);
    return true;
}

// ---- Building -------------------------------------------------------------------------

void TreeBoxModel::AddNode(const QString& caption, int32_t icon, int32_t, int32_t value,
                           int32_t state, int32_t, int32_t, int32_t, int32_t level, int32_t) {
    QString cleaned;
    const QString& clean = CleanedCaption(caption, cleaned);
    if (!WriteNodeRecord(nodeBuffer_.size(), clean, level, icon, -1, value, state)) return;
    ++nodeCount_;
    StructureChanged();
    RaiseNodeAdded(clean, icon, -1, value, uint8_t(state), 0, -1, -1, level);
}

void TreeBoxModel::AppendRecord(QByteArray& batch, const QString& caption, int32_t icon,
                                int32_t selectedIcon, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t level) const {
    QString cleaned;
    // No limit here: InsertRecords takes the batch whole or not at all, so a caller's count
    // of its records always holds.
    WriteRecordBytes(batch, batch.size(), CleanedCaption(caption, cleaned), fixedPartLength_, level,
                     icon, selectedIcon, 0, 0);
}

int TreeBoxModel::InsertRecords(int32_t node, int32_t mode, const QByteArray& batch,
                                int32_t batchCount, NodeLocator& locator) {
    if (node < 0 || node >= nodeCount_) return 0;
    NodeLocator range;
    const int r = GetSubtreeRange(node, locator, range, mode == 0 ? 1 : 0);
    // A stale locator can make the range fail: then nothing is known about where the
    // batch would go, so nothing changes.
    if (r < 0) return 0;
    if (r > 0) {
        const int from = range.start;
        const int to = range.last; // inclusive
        if (from < 0 || to < from || to >= nodeBuffer_.size()) return 0;
        if (!batch.isEmpty()) {
            if (nodeBuffer_.size() - (to - from + 1) + batch.size() > Limit()) return 0;
            QByteArray b = batch;
            if (mode != 2) {
                // The batch's first record takes the node's state.
                const int m = treerec::FindMarker(b.constData(), int(b.size()), 0);
                if (m >= 0 && m + kMarkerLength + kState < b.size())
                    b[m + kMarkerLength + kState] = char(ReadByte(FieldAt(locator, kState)));
            }
            nodeBuffer_.replace(from, to - from + 1, b);
            nodeCount_ += batchCount - r;
        } else {
            nodeBuffer_.remove(from, to - from + 1);
            nodeCount_ -= r;
        }
        StructureChanged();
        if (Redraw) LayoutAndPaint(-1);
        if (SelectedNode >= nodeCount_) SelectedNode = -1;
        RaiseNodeEvent(SelectedNode, 0, 0);
        return r;
    }
    if (!batch.isEmpty()) {
        if (nodeBuffer_.size() + batch.size() > Limit()) return 0;
        nodeBuffer_.insert(range.start, batch);
        nodeCount_ += batchCount;
        StructureChanged();
    }
    return 0;
}

int TreeBoxModel::InsertNode(int32_t parent, const QString& caption, int32_t icon,
                             int32_t selectedIcon, int32_t value, int32_t, int32_t, int32_t,
                             int32_t, NodeLocator& locator, int32_t noRepaint) {
    int offset;
    int32_t level;
    int result;
    if (parent < 0) {
        offset = int(nodeBuffer_.size());
        level = 0;
        result = nodeCount_;
    } else {
        NodeLocator range;
        const int r = GetSubtreeRange(parent, locator, range, 0);
        if (r < 0) return -1;
        offset = r == 0 ? range.start : range.last + 1;
        level = range.level;
        result = parent + r + 1;
    }
    QString cleaned;
    if (!WriteNodeRecord(offset, CleanedCaption(caption, cleaned), level, icon, selectedIcon, value,
                         0))
        return -1;
    ++nodeCount_;
    StructureChanged();
    if (Redraw && !noRepaint) LayoutAndPaint(-1);
    return result;
}

void TreeBoxModel::ClearNodes() {
    ReleaseNodeBuffer(nodeBuffer_);
    nodeCount_ = 0;
    StructureChanged();
    MarkRowTableStale();
    SelectedNode = -1;
    TopNode = 0;
}

// ---- Locating ---------------------------------------------------------------------------

int TreeBoxModel::LocateNode(int32_t node, NodeLocator& locator, int32_t after) {
    if (node < 0 || node > nodeCount_ - 1) return 0;
    const int fixedPart = fixedPartLength_;
    const int size = int(nodeBuffer_.size());
    int p;
    int running;
    const TreeOffsetIndex* i1 = nullptr;
    if (!locator.IsEmpty()) {
        p = locator.last + 1;
        running = after;
    } else if (CurrentIndex(1, i1)) {
        // The next entry gives the record's end without a search.
        const TreeOffsetIndex* i3 = nullptr;
        if (CurrentIndex(3, i3)) {
            const TreeOffsetIndex::Family* f = i3->family.data();
            const int32_t end = node + 1 < nodeCount_ ? f[node + 1].start : size;
            FillTrustedLocator(locator, f[node].start, end - 1, f[node].level);
            return 1;
        }
        const int32_t start = EntryAt(i1->starts, node);
        const int32_t end = node + 1 < nodeCount_ ? EntryAt(i1->starts, node + 1) : size;
        FillTrustedLocator(locator, start, end - 1, ReadInt(end - fixedPart + kLevel));
        return 1;
    } else {
        p = 0;
        running = -1;
    }
    for (Reader record(nodeBuffer_, fixedPart, p); record.Next();) {
        if (++running == node) {
            FillTrustedLocator(locator, record.Start(), record.Last(), record.Level());
            return 1;
        }
        if (running > node) return 0;
    }
    return 0;
}

void TreeBoxModel::GetNodeLocator(int32_t startOffset, NodeLocator& locator) const {
    const int m = FindMarker(startOffset);
    if (m < 0) return;
    locator.Set(startOffset, RecordEndAfter(m) - 1, ReadInt(m + kMarkerLength + kLevel));
}

int TreeBoxModel::CountNodesInRange(const NodeLocator& l) {
    if (l.last == -1) return 0;
    if (IsIndex1Current()) {
        const int a = FindInIndex1(l.start, 0, 0);
        if (a < 0 || a > nodeCount_ - 1) return 0;
        const int b = FindInIndex1(l.last + 1, a, 0);
        return (b >= 0 && b <= nodeCount_) ? b - a : 0;
    }
    int count = 0;
    // Markers, as they are: one whose fixed part runs past the end counts too.
    for (int m = FindMarker(l.start); m >= 0 && m <= l.last; m = FindMarker(RecordEndAfter(m)))
        ++count;
    return count;
}

int TreeBoxModel::GetSubtreeRange(int32_t node, NodeLocator& locator, NodeLocator& out,
                                  int32_t includeNode) {
    if (!FillLocator(node, locator)) return -1;
    const int fixedPart = fixedPartLength_;
    const int size = int(nodeBuffer_.size());
    const int32_t level = LevelOf(locator);
    const int e = locator.last + 1;
    int count = 0;
    int end = -1;
    const TreeOffsetIndex *i1 = nullptr, *i2 = nullptr;
    if (CurrentIndex(2, i2) && CurrentIndex(1, i1)) {
        if (e != size) {
            const int32_t d = i2->subtreeEnd[size_t(node)];
            if (d > 0) {
                end = d + 1 < nodeCount_ ? EntryAt(i1->starts, d + 1) - 1 : size - 1;
                count = d - node;
            }
        }
    } else {
        for (Reader record(nodeBuffer_, fixedPart, e); record.Next() && record.Level() > level;) {
            ++count;
            end = record.Last();
        }
    }
    out.Set(e, end, level + 1);
    if (includeNode) {
        ++count;
        out.start = locator.start;
        if (out.last == -1) out.last = locator.last;
    }
    return count;
}

int TreeBoxModel::CollectChildren(int32_t level, QList<int>* nodes, QList<int>* startOffsets,
                                  int32_t parent) const {
    if (nodes) nodes->clear();
    if (startOffsets) startOffsets->clear();
    int found = 0;
    int32_t parentLevel = -1;
    Reader record(nodeBuffer_, fixedPartLength_);
    for (int i = 0; record.Next(); ++i) {
        const int32_t l = record.Level();
        const int start = record.Start();
        if (parent != -1) {
            if (i < parent) continue;
            if (i == parent) {
                parentLevel = l;
                if (level == -1) level = l + 1;
            } else if (l <= parentLevel) {
                break;
            }
        }
        if (l == level) {
            if (nodes) nodes->append(i);
            if (startOffsets) startOffsets->append(start);
            ++found;
        }
    }
    return found;
}

int TreeBoxModel::CollectCheckedNodes(QList<int>& nodes, QStringList* captions, QList<int>* values,
                                      QList<int>* startOffsets) const {
    nodes.clear();
    if (captions) captions->clear();
    if (values) values->clear();
    if (startOffsets) startOffsets->clear();
    Reader record(nodeBuffer_, fixedPartLength_);
    for (int i = 0; record.Next(); ++i) {
        if (record.Byte(kCheck) == 1) {
            nodes.append(i);
            if (captions) captions->append(record.Caption());
            if (values) values->append(record.Int(kValue));
            if (startOffsets) startOffsets->append(record.Start());
        }
    }
    return int(nodes.size());
}

int TreeBoxModel::FindFavouritesGroup() const {
    Reader record(nodeBuffer_, fixedPartLength_);
    for (int i = 0; record.Next(); ++i)
        if (record.Level() == 0 && record.Int(kIcon) == 2) return i;
    return -1;
}

int TreeBoxModel::HasChildren(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return 0;
    const int next = locator.last + 1;
    if (next >= nodeBuffer_.size()) return 0;
    const int m = FindMarker(next);
    if (m < 0) return 0;
    return ReadInt(m + kMarkerLength + kLevel) == LevelOf(locator) + 1 ? 1 : 0;
}

int32_t TreeBoxModel::EarlierNodeAt(int start, int32_t node, const NodeLocator& locator) {
    const TreeOffsetIndex* i1 = nullptr;
    if (CurrentIndex(1, i1)) return FindInIndex1(start, node, 1);
    NodeLocator span;
    span.Set(start, locator.last, 0);
    return node - CountNodesInRange(span) + 1;
}

// While the indexes in use are current and no job has published since, the family table
// stands as last checked; otherwise adopt what was published and check again.
inline const TreeOffsetIndex::Family* TreeBoxModel::CurrentFamily(bool withNext) {
    const IndexJobs::Slot* pub = jobs_->jobSlots;
    if (familyFor_ == generation_ && !pub[0].fresh.load(std::memory_order_acquire) &&
        !pub[2].fresh.load(std::memory_order_acquire) &&
        !pub[3].fresh.load(std::memory_order_acquire))
        return family_;
    return CheckFamily(withNext);
}

int TreeBoxModel::GetParentNode(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t,
                                int32_t* outMarker) {
    // Short path while the indexes are current: few instructions and branches, so the
    // memory misses of independent lookups in a large tree can overlap.
    if (FastLocator(node, locator)) {
        if (const TreeOffsetIndex::Family* f = CurrentFamily(false)) {
            const TreeOffsetIndex::Family& me = f[node];
            int32_t level = locator.level;
            if (locator.IsEmpty()) {
                const int32_t end =
                    node + 1 < nodeCount_ ? f[node + 1].start : int32_t(nodeBuffer_.size());
                FillTrustedLocator(locator, me.start, end - 1, me.level);
                level = me.level;
            }
            const int32_t parent = level > 0 ? me.parent : -1;
            if (out || outMarker) {
                int32_t start = -1, last = -1, marker = -1;
                if (parent >= 0) {
                    start = f[parent].start;
                    last = f[parent + 1].start - 1; // parent < node
                    marker = MarkerOfRecordEndingAt(last);
                }
                if (out) {
                    if (parent >= 0)
                        FillTrustedLocator(*out, start, last, level - 1);
                    else
                        out->Set(-1, -1, -1);
                }
                if (outMarker) *outMarker = marker;
            }
            return parent;
        }
    }
    return ParentNodeInFull(node, locator, out, outMarker);
}

TreeNodeKin TreeBoxModel::KinInFull(int32_t node) {
    const TreeOffsetIndex* i3 = nullptr;
    if (uint32_t(node) < uint32_t(nodeCount_) && CurrentIndex(3, i3)) {
        kin_ = i3->kin.data();
        kinFor_ = generation_;
        return kin_[node];
    }
    NodeLocator l; // one search for both
    const int32_t parent = GetParentNode(node, l, nullptr, 0, nullptr);
    return {parent, GetNextSibling(node, l, nullptr, 0, nullptr)};
}

int TreeBoxModel::ParentNodeInFull(int32_t node, NodeLocator& locator, NodeLocator* out,
                                   int32_t* outMarker) {
    auto none = [&] {
        if (out) out->Set(-1, -1, -1);
        if (outMarker) *outMarker = -1;
        return -1;
    };
    if (!FillLocator(node, locator)) return none();
    const int32_t level = LevelOf(locator);
    if (level <= 0) return none();
    const TreeOffsetIndex *i1 = nullptr, *i3 = nullptr;
    if (CurrentIndex(3, i3) && CurrentIndex(1, i1)) {
        const TreeOffsetIndex::Family* f = i3->family.data();
        const int32_t parent = f[node].parent;
        if (parent < 0) return none();
        const int32_t start = f[parent].start;
        const int32_t last = f[parent + 1].start - 1; // parent < node
        if (out) FillTrustedLocator(*out, start, last, level - 1);
        if (outMarker) *outMarker = MarkerOfRecordEndingAt(last);
        return parent;
    }
    // The previous record's marker is the latest a parent's can be.
    const int h = FindPatternBackwards(MarkerBefore(locator.start), level - 1);
    if (h < 0) return none();
    const int start = StartOfRecordWithMarker(h);
    const int parent = EarlierNodeAt(start, node, locator);
    if (out) out->Set(start, RecordEndAfter(h) - 1, level - 1);
    if (outMarker) *outMarker = h;
    return parent;
}

int TreeBoxModel::FindParentMarker(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return -1;
    const int32_t level = LevelOf(locator);
    if (level <= 0) return -1;
    const TreeOffsetIndex *i1 = nullptr, *i3 = nullptr;
    if (CurrentIndex(3, i3) && CurrentIndex(1, i1)) {
        const int32_t parent = i3->parent[size_t(node)];
        if (parent < 0) return -1;
        return FindMarker(EntryAt(i1->starts, parent));
    }
    return FindPatternBackwards(MarkerBefore(locator.start), level - 1);
}

int TreeBoxModel::GetTopAncestor(int32_t node, NodeLocator& locator) {
    NodeLocator up;
    int top = GetParentNode(node, locator, &up, 0, nullptr);
    if (top < 0) return -1;
    for (;;) {
        NodeLocator next;
        const int p = GetParentNode(top, up, &next, 0, nullptr);
        if (p < 0) return top;
        top = p;
        up = next;
    }
}

int TreeBoxModel::GetPreviousSibling(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t,
                                     int32_t* outInt) {
    if (!FillLocator(node, locator)) return -1;
    if (locator.start == 0) return -1;
    const int32_t level = LevelOf(locator);
    // The record just before: its marker ends where this record starts.
    const int prevMarker = FindMarkerBackwards(MarkerBefore(locator.start));
    if (prevMarker < 0) return -1;
    if (ReadInt(prevMarker + kMarkerLength + kLevel) == level - 1) return -1; // that is the parent
    const TreeOffsetIndex *i1 = nullptr, *i4 = nullptr;
    if (CurrentIndex(4, i4) && CurrentIndex(1, i1)) {
        const int32_t s = i4->previous[size_t(node)];
        if (s < 0) return -1;
        if (out)
            FillTrustedLocator(*out, EntryAt(i1->starts, s), EntryAt(i1->starts, s + 1) - 1, level);
        if (outInt) *outInt = -2;
        return s;
    }
    const int p = FindParentMarker(node, locator);
    if (outInt) *outInt = p;
    const int h = FindPatternBackwards(MarkerBefore(locator.start), level);
    if (h < 0 || (p != -1 && h < p)) return -1;
    const int start = StartOfRecordWithMarker(h);
    const int s = EarlierNodeAt(start, node, locator);
    if (out) out->Set(start, RecordEndAfter(h) - 1, level);
    return s;
}

int TreeBoxModel::GetNextSibling(int32_t node, NodeLocator& locator, NodeLocator* out, int32_t,
                                 int32_t* outInt) {
    const int size = int(nodeBuffer_.size());
    if (FastLocator(node, locator)) {
        if (const TreeOffsetIndex::Family* f = CurrentFamily(true)) {
            const TreeOffsetIndex::Family& me = f[node];
            int32_t level = locator.level;
            if (locator.IsEmpty()) {
                const int32_t end = node + 1 < nodeCount_ ? f[node + 1].start : size;
                FillTrustedLocator(locator, me.start, end - 1, me.level);
                level = me.level;
            }
            const int32_t s = me.next;
            if (out && s > 0) {
                const int32_t end = s + 1 >= nodeCount_ ? size : f[s + 1].start;
                FillTrustedLocator(*out, f[s].start, end - 1, level);
            }
            if (outInt && s > 0) *outInt = -2;
            return s > 0 ? s : -1;
        }
    }
    return NextSiblingInFull(node, locator, out, outInt);
}

int TreeBoxModel::NextSiblingInFull(int32_t node, NodeLocator& locator, NodeLocator* out,
                                    int32_t* outInt) {
    const int size = int(nodeBuffer_.size());
    if (!FillLocator(node, locator)) return -1;
    const int fixedPart = fixedPartLength_;
    const int32_t level = LevelOf(locator);
    const TreeOffsetIndex *i1 = nullptr, *i4 = nullptr;
    if (CurrentIndex(4, i4) && CurrentIndex(1, i1)) {
        // Index 3's table holds the same answer beside the node's other figures, one
        // memory line instead of three.
        const TreeOffsetIndex* i3 = nullptr;
        const TreeOffsetIndex::Family* f = CurrentIndex(3, i3) ? i3->family.data() : nullptr;
        const int32_t s = f ? f[node].next : i4->next[size_t(node)];
        if (s <= 0) return -1;
        if (out) {
            const int32_t begin = f ? f[s].start : EntryAt(i1->starts, s);
            const int32_t end = s + 1 >= nodeCount_ ? size
                                : f                 ? f[s + 1].start
                                                    : EntryAt(i1->starts, s + 1);
            FillTrustedLocator(*out, begin, end - 1, level);
        }
        if (outInt) *outInt = -2;
        return s;
    }
    if (outInt) *outInt = FindParentMarker(node, locator);
    // Walk the records after this one: the first of this level or above ends the search;
    // it is the sibling when it is of this very level.
    Reader record(nodeBuffer_, fixedPart, locator.last + 1);
    bool found = false;
    int passed = 0;
    while (record.Next()) {
        ++passed;
        const int32_t l = record.Level();
        if (l <= level) {
            found = l == level;
            break;
        }
    }
    if (!found) return -1;
    int s;
    if (CurrentIndex(1, i1))
        s = FindInIndex1(record.Start(), node, 0);
    else
        s = node + passed;
    if (out) out->Set(record.Start(), record.Last(), level);
    return s;
}

// ---- Reading fields -------------------------------------------------------------------

QString TreeBoxModel::GetNodeText(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return QString();
    return GetCaptionAt(locator.start);
}

int32_t TreeBoxModel::GetNodeLevel(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return -1;
    return LevelOf(locator);
}

int32_t TreeBoxModel::GetNodeType(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return -1;
    return ReadInt(FieldAt(locator, kIcon));
}

int32_t TreeBoxModel::GetNodeSelectedIcon(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return -1;
    return ReadInt(FieldAt(locator, kSelectedIcon));
}

int32_t TreeBoxModel::GetNodeValue(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return 0;
    return ReadInt(FieldAt(locator, kValue));
}

int32_t TreeBoxModel::GetNodeState(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return 255;
    return ReadByte(FieldAt(locator, kState));
}

int32_t TreeBoxModel::GetNodeCheck(int32_t node, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return 255;
    return ReadByte(FieldAt(locator, kCheck));
}

int32_t TreeBoxModel::GetNodeTextColour(int32_t node, NodeLocator& locator) {
    if (compactRecords_ || !FillLocator(node, locator)) return -1;
    return ReadInt(FieldAt(locator, kTextColour));
}

int32_t TreeBoxModel::GetNodeBackColour(int32_t node, NodeLocator& locator) {
    if (compactRecords_ || !FillLocator(node, locator)) return -1;
    return ReadInt(FieldAt(locator, kBackColour));
}

QString TreeBoxModel::GetCaptionAt(int32_t startOffset) const {
    const int m = FindMarker(startOffset);
    if (startOffset < 0 || m < 0) return QString();
    return QString(reinterpret_cast<const QChar*>(nodeBuffer_.constData() + startOffset),
                   (m - startOffset) / 2);
}

// ---- Changing fields -----------------------------------------------------------------

namespace {
uint8_t ToggledState(uint8_t s) {
    switch (s) {
    case 0:
        return 2;
    case 2:
        return 0;
    case 1:
        return 3;
    case 3:
        return 1;
    default:
        return s;
    }
}
} // namespace

int TreeBoxModel::SetNode(int32_t node, const std::optional<QString>& caption, int32_t, int32_t,
                          int32_t, int32_t state, int32_t check, int32_t, int32_t,
                          NodeLocator& locator, int32_t noRepaint) {
    if (!FillLocator(node, locator)) return 0;
    if (caption) {
        const QString clean = CleanCaption(*caption);
        const int marker = FindMarker(locator.start);
        const int oldBytes = marker - locator.start;
        const qsizetype newBytes = clean.size() * 2;
        if (nodeBuffer_.size() - oldBytes + newBytes > Limit()) return 0;
        nodeBuffer_.replace(locator.start, oldBytes,
                            QByteArray(reinterpret_cast<const char*>(clean.utf16()), newBytes));
        locator.last += int(newBytes - oldBytes);
        // Offsets only move when the length changes.
        if (newBytes != oldBytes) StructureChanged();
        locator.filledFor = generation_; // checked above and moved along with the record
    }
    const int stateAt = FieldAt(locator, kState);
    const uint8_t oldState = ReadByte(stateAt);
    uint8_t newState = oldState;
    if (state == kToggleState)
        newState = ToggledState(oldState);
    else if (state != kKeepState)
        newState = uint8_t(state);
    nodeBuffer_[stateAt] = char(newState);
    if (check != kKeepCheck) {
        const int checkAt = FieldAt(locator, kCheck);
        uint8_t c = ReadByte(checkAt);
        if (check == kCycleCheck) {
            if (c != 3) {
                ++c;
                if (c > (CheckCycle == 2 ? 1 : 2)) c = 0;
            }
        } else {
            c = uint8_t(check);
        }
        nodeBuffer_[checkAt] = char(c);
    }
    ApplyStateChange(node, locator, oldState, newState);
    if (Redraw && !noRepaint) LayoutAndPaint(-1);
    return 1;
}

int TreeBoxModel::SetExpanded(int32_t node, int32_t expand, int32_t toggle, NodeLocator& locator) {
    if (!FillLocator(node, locator)) return 0;
    const int stateAt = FieldAt(locator, kState);
    const uint8_t oldState = ReadByte(stateAt);
    const bool bold = oldState == 1 || oldState == 3;
    uint8_t newState;
    if (toggle)
        newState = ToggledState(oldState);
    else if (expand)
        newState = bold ? 3 : 2;
    else
        newState = bold ? 1 : 0;
    nodeBuffer_[stateAt] = char(newState);
    ApplyStateChange(node, locator, oldState, newState);
    if (Redraw) LayoutAndPaint(-1);
    return 1;
}

int TreeBoxModel::SetCheckState(int32_t node, int32_t value, int32_t cycle, NodeLocator& locator,
                                int32_t noRepaint) {
    return SetNode(node, std::nullopt, 0, 0, 0, kKeepState, cycle ? kCycleCheck : value, 0, 0,
                   locator, noRepaint);
}

void TreeBoxModel::ApplyStateChange(int32_t node, const NodeLocator&, uint8_t oldState,
                                    uint8_t newState) {
    if (IsExpandedState(oldState) != IsExpandedState(newState))
        PatchVisibleRows(node, IsExpandedState(newState) ? 1 : 0);
}

// ---- Offset indexes -----------------------------------------------------------------

void TreeBoxModel::AdoptPublished(int which) {
    IndexJobs::Slot& s = jobs_->jobSlots[which - 1];
    if (!s.fresh.load(std::memory_order_acquire)) return;
    std::lock_guard g(s.lock);
    s.fresh.store(false, std::memory_order_relaxed);
    // A result for the current buffer is never given up for another one.
    std::shared_ptr<const TreeOffsetIndex>& mine = inUse_[which - 1];
    const bool mineCurrent = mine && mine->generation == generation_;
    if (s.published && (!mineCurrent || s.published->generation == generation_)) {
        mine = s.published;
        familyFor_ = 0;
        kinFor_ = 0;
    }
}

const TreeOffsetIndex::Family* TreeBoxModel::CheckFamily(bool withNext) {
    AdoptPublished(1);
    AdoptPublished(3);
    AdoptPublished(4);
    auto current = [this](int which) {
        const TreeOffsetIndex* idx = inUse_[which - 1].get();
        return idx && idx->generation == generation_ && idx->nodeCount == nodeCount_;
    };
    if (!current(1) || !current(3)) return nullptr;
    const TreeOffsetIndex::Family* f = inUse_[2]->family.data();
    if (!current(4)) return withNext ? nullptr : f;
    family_ = f;
    familyFor_ = generation_;
    return f;
}

bool TreeBoxModel::CurrentIndex(int which, const TreeOffsetIndex*& out) {
    AdoptPublished(which);
    const TreeOffsetIndex* idx = inUse_[which - 1].get();
    if (idx && idx->generation == generation_ && idx->nodeCount == nodeCount_) {
        out = idx;
        return true;
    }
    out = nullptr;
    return false;
}

int TreeBoxModel::RefreshIndexes() {
    IndexJobs& j = *jobs_;
    rg_VelmarXianChengChiLei& pool = *j.pool;
    const int target = [&] {
        std::lock_guard g(PoolLock());
        return pool.TargetThreads;
    }();
    if (UsePool && target == 0) {
        pool.SetThreadCount(4);
    } else if (!UsePool && target != 0) {
        pool.SetThreadCount(0);
        // Tasks still queued there would never run: start those indexes again here.
        for (int64_t& b : builtFor_)
            b = -1;
    }
    j.ReapThreads();
    std::shared_ptr<const std::vector<char>> copy;
    for (int w = 1; w <= 4; ++w) {
        if (builtFor_[w - 1] == int64_t(generation_)) continue;
        builtFor_[w - 1] = int64_t(generation_);
        if (!copy && !nodeBuffer_.isEmpty())
            copy =
                std::make_shared<const std::vector<char>>(nodeBuffer_.begin(), nodeBuffer_.end());
        IndexJobs::Slot& s = j.jobSlots[w - 1];
        {
            std::lock_guard g(s.lock);
            if (!copy) {
                // An empty buffer never gets an index.
                s.request.reset();
                continue;
            }
            s.request = IndexRequest{copy,       copy->data(),     int(copy->size()),
                                     nodeCount_, fixedPartLength_, generation_};
            s.newer.store(true, std::memory_order_relaxed);
        }
        if (UsePool) {
            pool.SubmitTask(w, 0, 0, QString(), QString(), QString());
        } else {
            auto done = std::make_shared<std::atomic<bool>>(false);
            IndexJobs* jp = jobs_.get();
            g_liveIndexJobs.fetch_add(1);
            j.threads.push_back({std::thread([jp, w, done] {
                                     jp->Run(w);
                                     done->store(true);
                                     g_liveIndexJobs.fetch_sub(1); // touches the box no more
                                 }),
                                 done});
        }
    }
    return 1;
}

int TreeBoxModel::OnPoolTask(int taskNumber, int, int, const QString&, const QString&,
                             const QString&) {
    if (taskNumber < 1 || taskNumber > 4) return 0;
    g_liveIndexJobs.fetch_add(1);
    jobs_->Run(taskNumber);
    g_liveIndexJobs.fetch_sub(1);
    return 0;
}

int TreeBoxModel::LiveIndexJobs() {
    return g_liveIndexJobs.load();
}

int TreeBoxModel::IsIndexCurrent(int which) {
    const TreeOffsetIndex* i;
    return CurrentIndex(which, i) ? 1 : 0;
}
int TreeBoxModel::IsIndex1Current() {
    return IsIndexCurrent(1);
}
int TreeBoxModel::IsIndex2Current() {
    return IsIndexCurrent(2);
}
int TreeBoxModel::IsIndex3Current() {
    return IsIndexCurrent(3);
}
int TreeBoxModel::IsIndex4Current() {
    return IsIndexCurrent(4);
}

int32_t TreeBoxModel::ReadIndex1Entry(int32_t n) {
    const TreeOffsetIndex* i;
    if (n < 0 || n > nodeCount_ - 1 || !CurrentIndex(1, i)) return -1;
    return EntryAt(i->starts, n);
}

int32_t TreeBoxModel::FindInIndex1(int32_t offset, int32_t fromEntry, int32_t backwards) {
    const TreeOffsetIndex* i;
    if (!CurrentIndex(1, i)) return nodeCount_;
    const int k = BisectEntries(i->starts, i->nodeCount, offset);
    if (k < 0) return nodeCount_;
    if (fromEntry >= 0 && (backwards ? k > fromEntry : k < fromEntry)) return nodeCount_;
    return k;
}

int32_t TreeBoxModel::ReadIndex3Entry(int32_t n) {
    const TreeOffsetIndex* i;
    if (n < 0 || n > nodeCount_ - 1 || !CurrentIndex(3, i)) return -1;
    return i->parent[size_t(n)];
}

int64_t TreeBoxModel::IndexBuiltFor(int which) const {
    if (which < 1 || which > 4) return -1;
    return builtFor_[which - 1];
}

void TreeBoxModel::ForgetIndexesInUse() {
    for (int w = 0; w < 4; ++w) {
        inUse_[w].reset();
        builtFor_[w] = -1;
    }
    familyFor_ = 0;
    kinFor_ = 0;
}

void TreeBoxModel::MarkIndexStale(int which) {
    if (which < 1 || which > 4) return;
    builtFor_[which - 1] = -1;
    AdoptPublished(which);
    inUse_[which - 1].reset();
    familyFor_ = 0;
    kinFor_ = 0;
}

rg_VelmarXianChengChiLei& TreeBoxModel::IndexPool() {
    return *jobs_->pool;
}

bool TreeBoxModel::IndexJobsIdle() const {
    return jobs_->Idle() && jobs_->pool->PendingTaskCount() == 0;
}

std::shared_ptr<const TreeOffsetIndex> TreeBoxModel::PublishedIndex(int which) {
    if (which < 1 || which > 4) return nullptr;
    AdoptPublished(which);
    return inUse_[which - 1];
}

void TreeBoxModel::BuildIndexesNow() {
    const IndexRequest req = RequestOver(nodeBuffer_, nodeCount_, fixedPartLength_, generation_);
    for (int w = 1; w <= 4; ++w) {
        std::shared_ptr<const TreeOffsetIndex> idx = Build(w, req, [] { return false; });
        builtFor_[w - 1] = int64_t(generation_);
        IndexJobs::Slot& s = jobs_->jobSlots[w - 1];
        std::lock_guard g(s.lock);
        s.request.reset();
        if (idx) jobs_->Publish(s, idx);
        inUse_[w - 1] = s.published;
        familyFor_ = 0;
        kinFor_ = 0;
        s.fresh.store(false);
    }
}

std::shared_ptr<TreeOffsetIndex> TreeBoxModel::BuildIndex(int which, const QByteArray& buffer,
                                                          int32_t nodeCount,
                                                          int32_t fixedPartLength,
                                                          uint64_t generation) {
    if (which < 1 || which > 4) return nullptr;
    const IndexRequest req = RequestOver(buffer, nodeCount, fixedPartLength, generation);
    return Build(which, req, [] { return false; });
}

// ---- Visible rows --------------------------------------------------------------------

int TreeBoxModel::CountVisibleRows(int32_t start, NodeLocator& locator, QByteArray* out) {
    const int fixedPart = fixedPartLength_;
    if (start == -1) {
        // One pass: a collapsed node hides every following record deeper than itself.
        visibleRowTable_.clear();
        visibleRowTable_.reserve(qsizetype(nodeCount_) * kEntryBytes + 2);
        int rows = 0;
        int32_t hideBelow = -1;
        Reader record(nodeBuffer_, fixedPart);
        for (int i = 0; i < nodeCount_ && record.Next(); ++i) {
            const int32_t level = record.Level();
            if (hideBelow >= 0 && level > hideBelow) continue;
            hideBelow = IsExpandedState(record.Byte(kState)) ? -1 : level;
            AppendEntry(visibleRowTable_, i);
            ++rows;
        }
        visibleRowTable_.append('\x03');
        visibleRowTable_.append('\x04');
        visibleRowCount_ = rows;
        rowTableGeneration_ = int64_t(generation_);
        return rows;
    }
    if (!FillLocator(start, locator)) return 0;
    const int32_t level = LevelOf(locator);
    int rows = 0;
    int32_t hideBelow = -1;
    Reader record(nodeBuffer_, fixedPart, locator.last + 1);
    for (int i = start + 1; i < nodeCount_ && record.Next(); ++i) {
        const int32_t l = record.Level();
        if (l <= level) break;
        if (hideBelow >= 0 && l > hideBelow) continue;
        hideBelow = IsExpandedState(record.Byte(kState)) ? -1 : l;
        if (out) AppendEntry(*out, i);
        ++rows;
    }
    return rows;
}

int TreeBoxModel::FindRowEntry(int32_t node) const {
    const int k =
        BisectEntries(visibleRowTable_, int((visibleRowTable_.size() - 2) / kEntryBytes), node);
    return k < 0 ? -1 : kEntryBytes * k;
}

int TreeBoxModel::RowOfNode(int32_t node) const {
    const int o = FindRowEntry(node);
    return o < 0 ? 1 : o / kEntryBytes + 1;
}

int TreeBoxModel::NodeAtRow(int32_t row) const {
    if (row <= 0 || visibleRowTable_.size() < qsizetype(kEntryBytes) * row + 2) return -1;
    return EntryAt(visibleRowTable_, row - 1);
}

bool TreeBoxModel::IsRowTableCurrent() const {
    return rowTableGeneration_ == int64_t(generation_);
}

void TreeBoxModel::MarkRowTableStale() {
    rowTableGeneration_ = -1;
}

int TreeBoxModel::EnsureRowTable() {
    if (IsRowTableCurrent()) return 0;
    NodeLocator l;
    CountVisibleRows(-1, l, nullptr);
    return 1;
}

void TreeBoxModel::PatchVisibleRows(int32_t node, int32_t expanded) {
    if (!IsRowTableCurrent()) return;
    const int o = FindRowEntry(node);
    if (o < 0) {
        MarkRowTableStale();
        MarkIndexStale(1);
        return;
    }
    QByteArray rows;
    NodeLocator l;
    const int k = CountVisibleRows(node, l, &rows);
    if (k <= 0) return;
    if (expanded) {
        visibleRowTable_.insert(o + kEntryBytes, rows);
        visibleRowCount_ += k;
    } else {
        visibleRowTable_.remove(o + kEntryBytes, qsizetype(k) * kEntryBytes);
        visibleRowCount_ -= k;
    }
}

int TreeBoxModel::GetSelectedNode() {
    if (SelectedNode < -1 || SelectedNode > nodeCount_ - 1) SelectedNode = -1;
    return SelectedNode;
}

int TreeBoxModel::SelectNode(int32_t node) {
    SelectedNode = (node >= 0 && node < nodeCount_) ? node : -1;
    if (Redraw) {
        const int32_t top = TopNode;
        NodeLocator l;
        ScrollIntoView(SelectedNode, l);
        if (TopNode < top) {
            NodeLocator again;
            ScrollIntoView(SelectedNode, again);
        }
    }
    const int result = RaiseNodeEvent(SelectedNode, SelectCause, 0);
    SelectCause = 0;
    return result;
}

void TreeBoxModel::ScrollIntoView(int32_t node, NodeLocator& locator) {
    if (node < 0 || node >= nodeCount_) {
        LayoutAndPaint(-1);
        return;
    }
    // Collapsed ancestors, nearest first; expanded from the top down so each one's rows
    // are patched in while it is visible.
    std::vector<std::pair<int32_t, NodeLocator>> collapsed;
    {
        NodeLocator cur = locator;
        int32_t n = node;
        for (;;) {
            NodeLocator up;
            const int p = GetParentNode(n, cur, &up, 0, nullptr);
            if (p < 0) break;
            NodeLocator pl = up;
            if (!IsExpandedState(uint8_t(GetNodeState(p, pl)))) collapsed.emplace_back(p, up);
            n = p;
            cur = up;
        }
    }
    for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it)
        ToggleExpansion(it->first, it->second, 1);
    const int r = FullyVisibleRowCount();
    if (PageShowsNode(node, r)) {
        LayoutAndPaint(-1);
        return;
    }
    // Positions are rows of the table; it must describe the buffer as it is now.
    EnsureRowTable();
    const int o = FindRowEntry(node);
    const int wanted =
        o < 0 ? VerticalBarMaximum() : (o - kEntryBytes * r + kEntryBytes) / kEntryBytes + 1;
    const int position = VerticalBarPosition();
    if (wanted > 0 && wanted != position) {
        if (wanted > VerticalBarMaximum()) LayoutAndPaint(-1);
        const bool barBefore = HorizontalBarVisible();
        SetVerticalBarPosition(wanted);
        if (!barBefore && HorizontalBarVisible()) SetVerticalBarPosition(wanted + 1);
    } else if (wanted <= 0 && position != 1) {
        SetVerticalBarPosition(1);
    } else {
        // Already where it should be (or at the top): only repaint.
        LayoutAndPaint(-1);
    }
}

// ---- View hooks without a view ---------------------------------------------------------

void TreeBoxModel::LayoutAndPaint(int32_t start) {
    if (start >= 0) TopNode = start;
    if (!NoIndexing) RefreshIndexes();
    EnsureRowTable();
}

int TreeBoxModel::RaiseNodeEvent(int32_t, int32_t, int32_t) {
    return 0;
}
void TreeBoxModel::RaiseNodeAdded(const QString&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t) {}
int TreeBoxModel::FullyVisibleRowCount() const {
    return 0;
}
bool TreeBoxModel::PageShowsNode(int32_t, int32_t) const {
    return false;
}
bool TreeBoxModel::HorizontalBarVisible() const {
    return false;
}
int TreeBoxModel::VerticalBarPosition() const {
    return 0;
}
int TreeBoxModel::VerticalBarMaximum() const {
    return 0;
}
void TreeBoxModel::SetVerticalBarPosition(int32_t) {}
