#include "core/json.h"

#include <atomic>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <QStringView>

#include "core/text_pieces.h"
#include "core/text_values.h"
#include "framework/base/clock.h"
#include "framework/base/text.h"

namespace rg_VelmarJSON_package {

rg_VelmarJSONJieDian NullJsonNode;
rg_HuChiSuoLei NullJsonNodeLock;

namespace {

bool IsBlank(char16_t c) {
    return c <= 32 || c == 0x3000;
}

// The framework trim as a view.
QStringView TrimView(QStringView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && IsBlank(v[b].unicode()))
        ++b;
    while (e > b && IsBlank(v[e - 1].unicode()))
        --e;
    return v.mid(b, e - b);
}

// The key a member is compared by: a quoted key without its quotes, trimmed.
QStringView ComparisonKey(QStringView rawKey) {
    if (!rawKey.isEmpty() && (rawKey[0] == QLatin1Char('"') || rawKey[0] == QLatin1Char('\''))) {
        if (rawKey.size() < 2) return QStringView();
        return TrimView(rawKey.mid(1, rawKey.size() - 2));
    }
    return rawKey;
}

// Forces a stream into its failed state by reading past its end.
void FailStream(CObjectStream& s) {
    uint8_t b = 0;
    while (s.Status() == 0)
        s.Read(b);
}

enum CharClass : uint8_t { Plain, Backslash, Open, Close, Quote, Colon, Comma };
struct ClassTable {
    uint8_t c[128] = {};
    constexpr ClassTable() {
        c[int('\\')] = Backslash;
        c[int('{')] = Open;
        c[int('[')] = Open;
        c[int('}')] = Close;
        c[int(']')] = Close;
        c[int('"')] = Quote;
        c[int('\'')] = Quote;
        c[int(':')] = Colon;
        c[int(',')] = Comma;
    }
};
constexpr ClassTable kClass;

inline uint8_t Classify(char16_t c) {
    return c < 128 ? kClass.c[c] : uint8_t(Plain);
}

} // namespace

const rg_VelmarJSONJieDian& PrepareNullJsonNode() {
    std::lock_guard lock(NullJsonNodeLock);
    if (!(NullJsonNode.flags & 1)) {
        NullJsonNode.Reset();
        NullJsonNode.flags = 1;
    }
    return NullJsonNode;
}

int CompareRecordText(const QString& a, const QString& b) {
    const int c = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString StripJsonQuotes(const QString& value) {
    if (value.isEmpty() || (value[0] != QLatin1Char('"') && value[0] != QLatin1Char('\'')))
        return value;
    if (value.size() < 2) return QString();
    return TrimView(QStringView(value).mid(1, value.size() - 2)).toString();
}

// A text that nodes read their keys and values from: a parsed reply read by position, or,
// for a node given its texts one by one, its key and value whole.
struct JsonText {
    explicit JsonText(QString t, QString s = QString())
        : text(std::move(t)), second(std::move(s)) {}
    std::atomic<int> refs{1};
    QString text;
    QString second; // the value, for a text of the split kind
};

namespace {

using Holder = rg_VelmarJSONKanTao;

void Retain(JsonText* t) {
    if (t) t->refs.fetch_add(1, std::memory_order_relaxed);
}
void Drop(JsonText* t) {
    if (t && t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

// The key of every parsed root. Never freed, so nodes anywhere may keep reading it.
JsonText* RootKeyText() {
    static JsonText* const text = new JsonText(QStringLiteral("JSON"));
    return text;
}

// Node positions are 32 bits wide; longer texts give each node texts of its own.
constexpr qsizetype kPositionLimit = qsizetype(0xFFFFFFFFu);
qsizetype gPositionLimit = kPositionLimit;

// A member list's storage: its count, then its members (constructed by the caller).
static_assert(alignof(Holder) <= alignof(size_t), "members follow the count directly");
size_t ListBytes(size_t n) {
    return sizeof(size_t) + n * sizeof(Holder);
}
Holder* ListStorage(void* raw, size_t n) {
    *static_cast<size_t*>(raw) = n;
    return reinterpret_cast<Holder*>(static_cast<char*>(raw) + sizeof(size_t));
}

// A slice of a text sharing its storage, so overlapping slices cost no copies.
QString SharedSlice(const QString& s, qsizetype pos, qsizetype len) {
    if (len <= 0) return QString();
    QTypedArrayData<char16_t>* d = const_cast<QString&>(s).data_ptr().d_ptr();
    if (!d) return QString(s.constData() + pos, len);
    d->ref();
    char16_t* data = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(s.constData()));
    return QString(QString::DataPointer(d, data + pos, len));
}

} // namespace

void SetJsonPositionLimitForTest(qsizetype limit) {
    gPositionLimit = limit > 0 ? std::min(limit, kPositionLimit) : kPositionLimit;
}

// Storage of one parsed tree. Member lists come from a bump allocator: each list is written
// once at its exact size, lists lie next to each other in scan order, and all of them are
// given back at once, so a large reply is built and thrown away without one heap call per
// container, and walking the tree walks memory in order. Blocks are kept for the next reply;
// those the next parse does not reach are freed after it. The texts the tree reads are
// kept here too.
class JsonArena {
public:
    JsonArena() = default;
    JsonArena(const JsonArena&) = delete;
    JsonArena& operator=(const JsonArena&) = delete;
    ~JsonArena() {
        ReleaseTexts();
        for (Block& b : blocks_)
            ::operator delete(b.data, std::align_val_t(kAlign));
    }
    // Every list allocated here is gone: start again at the first block.
    void Rewind() {
        current_ = 0;
        used_ = 0;
    }
    // Frees the blocks the last parse did not reach.
    void TrimUnused() {
        const size_t keep = blocks_.empty() ? 0 : current_ + (used_ > 0 ? 1 : 0);
        for (size_t i = keep; i < blocks_.size(); ++i)
            ::operator delete(blocks_[i].data, std::align_val_t(kAlign));
        if (keep < blocks_.size()) blocks_.resize(keep);
    }
    // Keeps a text for the tree (taking over its reference) and returns it.
    JsonText* Keep(JsonText* text) {
        texts_.push_back(text);
        return text;
    }
    void ReleaseTexts() {
        for (JsonText* t : texts_)
            Drop(t);
        texts_.clear();
    }

    void* Allocate(size_t bytes) {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        while (current_ < blocks_.size()) {
            if (blocks_[current_].size - used_ >= bytes) {
                void* p = blocks_[current_].data + used_;
                used_ += bytes;
                return p;
            }
            ++current_;
            used_ = 0;
        }
        const size_t last = blocks_.empty() ? 0 : blocks_.back().size;
        const size_t size = std::max({bytes, kMinBlock, std::min(last * 2, size_t(1) << 26)});
        char* data = static_cast<char*>(::operator new(size, std::align_val_t(kAlign)));
        blocks_.push_back(Block{data, size});
        current_ = blocks_.size() - 1;
        used_ = bytes;
        return data;
    }

private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kMinBlock = size_t(64) * 1024;
    struct Block {
        char* data;
        size_t size;
    };

    std::vector<Block> blocks_;
    size_t current_ = 0; // the block being filled
    size_t used_ = 0;    // bytes used in it
    std::vector<JsonText*> texts_;
};

// What the parser sets in the nodes it places.
struct JsonBuild {
    static void SetMembers(rg_VelmarJSONJieDian& n, Holder* members) {
        n.ChildList.data_ = members;
    }
    static Holder* Members(rg_VelmarJSONJieDian& n) { return n.ChildList.data_; }
    // A node of a parsed tree: its texts and list belong to the document.
    static void MakeParsed(rg_VelmarJSONJieDian& n) { n.state_ = 0; }
    static void SetPositions(rg_VelmarJSONJieDian& n, JsonText* text, qsizetype keyPos,
                             qsizetype keyLen, qsizetype valuePos, qsizetype valueLen) {
        n.text_ = text;
        n.keyPos_ = uint32_t(keyPos);
        n.keyLen_ = uint32_t(keyLen);
        n.valuePos_ = uint32_t(valuePos);
        n.valueLen_ = uint32_t(valueLen);
    }
    static void SetWhole(rg_VelmarJSONJieDian& n, JsonText* text) {
        n.text_ = text;
        n.state_ |= rg_VelmarJSONJieDian::kSplit;
    }
};

// The node's fields fill one cache line on 64-bit targets.
static_assert(sizeof(void*) != 8 || sizeof(rg_VelmarJSONJieDian) == 64);

// ---- Node --------------------------------------------------------------------------------

rg_VelmarJSONJieDian::~rg_VelmarJSONJieDian() {
    Release();
}

void rg_VelmarJSONJieDian::Release() noexcept {
    // A parsed tree's lists and texts belong to its document: nothing to give back.
    if (state_ & kOwned) {
        if (Holder* d = ChildList.data_) {
            const size_t n = ChildList.size();
            for (size_t i = 0; i < n; ++i)
                d[i].~Holder();
            ::operator delete(reinterpret_cast<char*>(d) - sizeof(size_t));
        }
        Drop(text_);
    }
    ChildList.data_ = nullptr;
    text_ = nullptr;
    state_ = kOwned;
    keyPos_ = keyLen_ = valuePos_ = valueLen_ = 0;
}

void rg_VelmarJSONJieDian::TakeOwned(rg_VelmarJSONJieDian& o) noexcept {
    NodeType = o.NodeType;
    Depth = o.Depth;
    flags = o.flags;
    state_ = o.state_;
    text_ = o.text_;
    keyPos_ = o.keyPos_;
    keyLen_ = o.keyLen_;
    valuePos_ = o.valuePos_;
    valueLen_ = o.valueLen_;
    ChildList.data_ = o.ChildList.data_;
    tag = o.tag;
    o.ChildList.data_ = nullptr;
    o.text_ = nullptr;
    o.state_ = kOwned;
    RelinkMembers();
}

void rg_VelmarJSONJieDian::RelinkMembers() {
    const size_t n = ChildList.size();
    for (size_t i = 0; i < n; ++i)
        ChildList.data_[i].Node.ParentNode = intptr_t(this);
}

rg_VelmarJSONJieDian::rg_VelmarJSONJieDian(const rg_VelmarJSONJieDian& o)
    : NodeType(o.NodeType), Depth(o.Depth), flags(o.flags), state_(kOwned | (o.state_ & kSplit)),
      text_(o.text_), keyPos_(o.keyPos_), keyLen_(o.keyLen_), valuePos_(o.valuePos_),
      valueLen_(o.valueLen_), ParentNode(0), tag(o.tag) {
    Retain(text_);
    const size_t n = o.ChildList.size();
    if (n == 0) return;
    Holder* d = ListStorage(::operator new(ListBytes(n)), n);
    for (size_t i = 0; i < n; ++i) {
        new (&d[i]) Holder(o.ChildList[i]);
        d[i].Node.ParentNode = intptr_t(this);
    }
    ChildList.data_ = d;
}

// An assigned node stays where it is, so it keeps its own parent link. The new contents
// are complete before the old ones go, so a node may be given one of its own members.
rg_VelmarJSONJieDian& rg_VelmarJSONJieDian::operator=(const rg_VelmarJSONJieDian& o) {
    if (this == &o) return *this;
    rg_VelmarJSONJieDian copy(o);
    Release();
    TakeOwned(copy);
    return *this;
}

rg_VelmarJSONJieDian::rg_VelmarJSONJieDian(rg_VelmarJSONJieDian&& o) noexcept
    : ParentNode(o.ParentNode) {
    if (o.state_ & kOwned) {
        TakeOwned(o);
    } else {
        rg_VelmarJSONJieDian copy(o);
        TakeOwned(copy);
    }
}

rg_VelmarJSONJieDian& rg_VelmarJSONJieDian::operator=(rg_VelmarJSONJieDian&& o) noexcept {
    if (this == &o) return *this;
    rg_VelmarJSONJieDian taken(std::move(o));
    Release();
    TakeOwned(taken);
    return *this;
}

int rg_VelmarJSONJieDian::ChildCount() const {
    return int(ChildList.size());
}

const rg_VelmarJSONJieDian& rg_VelmarJSONJieDian::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return PrepareNullJsonNode();
    return ChildList[size_t(index)].Node;
}

void rg_VelmarJSONJieDian::Reset() {
    Release();
    NodeType = BareScalar;
    Depth = 0;
    flags = 0;
    ParentNode = 0;
    tag = 0;
}

QStringView rg_VelmarJSONJieDian::KeyView() const {
    if (!text_) return QStringView();
    if (state_ & kSplit) return QStringView(text_->text);
    return QStringView(text_->text.constData() + keyPos_, keyLen_);
}

QStringView rg_VelmarJSONJieDian::ValueView() const {
    if (!text_) return QStringView();
    if (state_ & kSplit) return QStringView(text_->second);
    return QStringView(text_->text.constData() + valuePos_, valueLen_);
}

QString rg_VelmarJSONJieDian::RawKey() const {
    return KeyView().toString();
}

QString rg_VelmarJSONJieDian::RawValue() const {
    return ValueView().toString();
}

void rg_VelmarJSONJieDian::AssignTexts(const QString& key, const QString& value) {
    if (state_ & kOwned) Drop(text_);
    text_ = nullptr;
    state_ = kOwned;
    keyPos_ = keyLen_ = valuePos_ = valueLen_ = 0;
    if (key.isEmpty() && value.isEmpty()) return;
    text_ = new JsonText(key, value);
    state_ |= kSplit;
}

void rg_VelmarJSONJieDian::LinkParents() {
    const size_t n = ChildList.size();
    for (size_t i = 0; i < n; ++i) {
        rg_VelmarJSONJieDian& m = ChildList.data_[i].Node;
        m.ParentNode = intptr_t(this);
        if (!m.ChildList.empty()) m.LinkParents();
    }
}

qsizetype rg_VelmarJSONJieDian::MeasureText() const {
    qsizetype n = KeyView().size() + ValueView().size() + 4;
    for (const auto& h : ChildList)
        n += h.Node.MeasureText();
    return n;
}

void rg_VelmarJSONJieDian::WriteChildren(QString& out) const {
    bool first = true;
    for (const auto& h : ChildList) {
        const rg_VelmarJSONJieDian& m = h.Node;
        if (!first) out += QLatin1String(", ");
        first = false;
        if (NodeType == Object) {
            out += m.KeyView();
            out += QLatin1Char(':');
        }
        if (m.NodeType == Object || m.NodeType == Array) {
            out += QLatin1Char(m.NodeType == Object ? '{' : '[');
            m.WriteChildren(out);
            out += QLatin1Char(m.NodeType == Object ? '}' : ']');
        } else {
            out += m.ValueView();
        }
    }
}

QString rg_VelmarJSONJieDian::NodeToText() const {
    if (NodeType != Object && NodeType != Array) {
        // A fresh copy, never a window on the whole parsed reply.
        const QStringView v = ValueView();
        if (v.isEmpty() || (v[0] != QLatin1Char('"') && v[0] != QLatin1Char('\'')))
            return v.toString();
        if (v.size() < 2) return QString();
        return TrimView(v.mid(1, v.size() - 2)).toString();
    }
    QString out;
    out.reserve(MeasureText());
    out += QLatin1Char(NodeType == Object ? '{' : '[');
    WriteChildren(out);
    out += QLatin1Char(NodeType == Object ? '}' : ']');
    return out;
}

const rg_VelmarJSONJieDian& rg_VelmarJSONJieDian::FindChild(const QString& segment) const {
    const rg_VelmarJSONJieDian* found = JsonPath::FindStep(*this, JsonPath::ReadStep(segment));
    return found ? *found : PrepareNullJsonNode();
}

// ---- Path read beforehand ------------------------------------------------------------

JsonPath::Step JsonPath::ReadStep(const QString& segment) {
    Step step;
    if (segment.size() >= 2 && segment.front() == QLatin1Char('[') &&
        segment.back() == QLatin1Char(']')) {
        step.kind = Step::Index;
        step.n = ReadLeadingInt(QStringView(segment).mid(1));
        if (step.n < 0) step.kind = Step::Nothing;
        return step;
    }
    step.kind = Step::Key;
    step.key = segment;
    const int arrow = FindArrowMark(segment);
    if (arrow >= 0) {
        step.key = segment.left(arrow);
        step.n = ReadLeadingInt(TrimView(QStringView(segment).mid(arrow + 2)));
        if (step.n < 0) step.kind = Step::Nothing;
    }
    return step;
}

const rg_VelmarJSONJieDian* JsonPath::FindStep(const rg_VelmarJSONJieDian& node, const Step& step) {
    if (step.kind == Step::Index)
        return step.n >= 0 && step.n < node.ChildCount() ? &node.ChildList[size_t(step.n)].Node
                                                         : nullptr;
    if (step.kind != Step::Key) return nullptr;
    const QStringView wanted(step.key);
    int n = step.n;
    for (const auto& h : node.ChildList) {
        if (ComparisonKey(h.Node.KeyView()) == wanted && n-- == 0) return &h.Node;
    }
    return nullptr;
}

JsonPath::JsonPath(const QString& path, bool slashPaths) : text_(path), slash_(slashPaths) {
    const QStringList segments = rg_VelmarJSONLei::SplitPathText(path, slashPaths);
    steps_.reserve(size_t(segments.size()));
    for (const QString& segment : segments)
        steps_.push_back(ReadStep(segment));
}

const rg_VelmarJSONJieDian* JsonPath::Walk(const rg_VelmarJSONJieDian& start) const {
    const rg_VelmarJSONJieDian* node = &start;
    for (const Step& step : steps_) {
        node = FindStep(*node, step);
        // The shared empty node ends a walk wherever it stands.
        if (!node || node->IsNull()) return nullptr;
    }
    return node;
}

QString JsonPath::TextFrom(const rg_VelmarJSONJieDian& start) const {
    const rg_VelmarJSONJieDian* node = Walk(start);
    return node ? node->NodeToText() : QString();
}

void rg_VelmarJSONJieDian::SaveToStream(CObjectStream& s) const {
    s.Write(NodeType);
    s.Write(RawKey());
    s.Write(RawValue());
    s.Write(int32_t(ChildList.size()));
    for (const auto& h : ChildList)
        h.SaveToStream(s);
    s.Write(Depth);
    s.Write(int64_t(ParentNode));
}

void rg_VelmarJSONJieDian::LoadFromStream(CObjectStream& s) {
    LoadFromStreamAt(s, 0);
    LinkParents(); // addresses of the saved tree mean nothing here
}

void rg_VelmarJSONJieDian::LoadFromStreamAt(CObjectStream& s, int level) {
    Release();
    s.Read(NodeType);
    QString key, value;
    s.Read(key);
    s.Read(value);
    AssignTexts(key, value);
    int32_t count = 0;
    s.Read(count);
    // Each member takes at least 28 bytes; a count the data cannot hold, or nesting
    // deeper than any parse makes, is a damaged stream.
    constexpr qsizetype kMinNodeBytes = 28;
    if (count < 0 || qsizetype(count) * kMinNodeBytes > s.Bytes().size() - s.Position() ||
        (count > 0 && level >= kMaxJsonDepth)) {
        FailStream(s);
        return;
    }
    if (count > 0) {
        Holder* d = ListStorage(::operator new(ListBytes(size_t(count))), size_t(count));
        for (int32_t i = 0; i < count; ++i)
            new (&d[i]) Holder;
        ChildList.data_ = d;
    }
    for (size_t i = 0; i < size_t(count); ++i) {
        ChildList.data_[i].Node.LoadFromStreamAt(s, level + 1);
        if (s.Status() != 0) return;
    }
    s.Read(Depth);
    int64_t parent = 0;
    s.Read(parent);
    ParentNode = 0;
}

// ---- Document -----------------------------------------------------------------------------

namespace {

// A range of the source text.
struct Range {
    qsizetype pos = 0, len = 0;
};

// A member of a container being scanned, waiting to be placed in its container's list.
struct Member {
    Range key, value;
    Holder* members = nullptr; // its own list, once its container has ended
    int32_t type = rg_VelmarJSONJieDian::BareScalar;
    int32_t depth = 0;
};

// One container being scanned: the state the scan keeps for it.
struct Frame {
    int depth;
    qsizetype mark = -1;
    bool opened = false;
    bool hasQuote = false; // the quote record
    bool quoteOpen = false;
    char16_t quoteChar = 0;
    qsizetype quotePos = 0;
    bool hasPending = false; // the pending text, as a range of the source
    Range pending = {};
    bool childDone = false;
    int level = 0; // index in the scan's stack; the root's frame is level 0
};

// Builds the tree of one parsed text. Keys and values are positions in the document's
// text; each container's members wait in one list per nesting level and are placed in
// the arena, at their exact number, when it ends. The root's members gather over every
// top-level container and are placed once, at the end.
class Scanner {
public:
    Scanner(JsonText* text, qsizetype length, JsonArena* arena, rg_VelmarJSONJieDian& root)
        : text_(text), src_(text->text.constData()),
          len_(std::min<qsizetype>(length, text->text.size())), arena_(arena), root_(root),
          wide_(len_ > gPositionLimit) {}

    // Scans one container starting after position start into the root (at depth 0);
    // returns the position the scan ended at.
    qsizetype ScanContainer(qsizetype start);
    // Places the root's members.
    void Finish() {
        if (!scratch_.empty()) JsonBuild::SetMembers(root_, Place(scratch_[0]));
    }

private:
    // Source text between two positions inclusive, trimmed, as a range.
    void TakeTrimmed(qsizetype a, qsizetype b, qsizetype& pos, qsizetype& len) const {
        while (a <= b && IsBlank(src_[a].unicode()))
            ++a;
        while (b >= a && IsBlank(src_[b].unicode()))
            --b;
        pos = a;
        len = b >= a ? b - a + 1 : 0;
    }
    Member& Append(Frame& f, Range key, Range value, int32_t type) {
        auto& list = scratch_[size_t(f.level)];
        list.push_back(Member{key, value, nullptr, type, 0});
        return list.back();
    }
    // A container's scan ended: its members go to their list, held by its own member.
    void EndFrame(const Frame& f) {
        if (f.level > 0)
            scratch_[size_t(f.level) - 1].back().members = Place(scratch_[size_t(f.level)]);
    }
    Holder* Place(std::vector<Member>& waiting) {
        const size_t n = waiting.size();
        if (n == 0) return nullptr;
        Holder* d = ListStorage(arena_->Allocate(ListBytes(n)), n);
        for (size_t i = 0; i < n; ++i) {
            const Member& w = waiting[i];
            rg_VelmarJSONJieDian& m = (new (&d[i]) Holder)->Node;
            JsonBuild::MakeParsed(m);
            m.NodeType = w.type;
            m.Depth = w.depth;
            if (!wide_) {
                JsonBuild::SetPositions(m, text_, w.key.pos, w.key.len, w.value.pos, w.value.len);
            } else if (w.key.len > 0 || w.value.len > 0) {
                JsonBuild::SetWhole(m, arena_->Keep(new JsonText(
                                           SharedSlice(text_->text, w.key.pos, w.key.len),
                                           SharedSlice(text_->text, w.value.pos, w.value.len))));
            }
            JsonBuild::SetMembers(m, w.members);
            // The member has reached its final place: link its own members to it.
            for (size_t j = 0, k = m.ChildList.size(); j < k; ++j)
                w.members[j].Node.ParentNode = intptr_t(&m);
        }
        waiting.clear();
        return d;
    }
    void PushFrame(std::vector<Frame>& stack, Frame frame) {
        frame.level = int(stack.size());
        if (scratch_.size() <= size_t(frame.level)) scratch_.resize(size_t(frame.level) + 1);
        stack.push_back(frame);
    }
    Range TakePendingKey(Frame& f) {
        f.hasPending = false;
        return f.pending;
    }
    // The quoted text from the frame's opening quote to the quote at i is the pending key,
    // or the value of the key already pending.
    void CloseQuote(Frame& f, qsizetype i) {
        Range t;
        TakeTrimmed(f.quotePos, i, t.pos, t.len);
        if (!f.hasPending) {
            f.hasPending = true, f.pending = t;
        } else {
            Append(f, TakePendingKey(f), t, rg_VelmarJSONJieDian::QuotedScalar);
        }
        f.quoteOpen = false;
    }
    // The first position from i holding the quote character or a backslash, or len_.
    qsizetype FindQuoteOrBackslash(qsizetype i, char16_t quote) const {
        const char16_t* p = reinterpret_cast<const char16_t*>(src_);
#if defined(__SSE2__)
        const __m128i q = _mm_set1_epi16(short(quote));
        const __m128i b = _mm_set1_epi16(short(u'\\'));
        for (; i + 8 <= len_; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const int mask =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, q), _mm_cmpeq_epi16(v, b)));
            if (mask) return i + __builtin_ctz(unsigned(mask)) / 2;
        }
#endif
        while (i < len_ && p[i] != quote && p[i] != u'\\')
            ++i;
        return i;
    }
    // Skips a container nested too deep: returns the position of its closing bracket, or
    // the last position of the text.
    qsizetype SkipContainer(qsizetype i) const;

    JsonText* text_;
    const QChar* src_;
    qsizetype len_;
    JsonArena* arena_;
    rg_VelmarJSONJieDian& root_;
    bool wide_; // positions do not fit a node: each node gets texts of its own
    std::vector<std::vector<Member>> scratch_;
};

qsizetype Scanner::SkipContainer(qsizetype i) const {
    int level = 0;
    char16_t quote = 0;
    for (; i < len_; ++i) {
        const char16_t c = src_[i].unicode();
        if (c == u'\\') {
            ++i;
        } else if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'{' || c == u'[') {
            ++level;
        } else if ((c == u'}' || c == u']') && --level == 0) {
            return i;
        }
    }
    return len_ - 1;
}

qsizetype Scanner::ScanContainer(qsizetype start) {
    std::vector<Frame> stack;
    PushFrame(stack, Frame{0});
    qsizetype i = start + 1;
    while (true) {
        Frame& f = stack.back();
        qsizetype result = -1; // set when this container's scan ends
        bool pushed = false;   // an inner container begins
        for (; i < len_; ++i) {
            const char16_t c = src_[i].unicode();
            // Inside an open quoted text only a backslash and the closing quote count.
            if (f.hasQuote && f.quoteOpen) {
                i = FindQuoteOrBackslash(i, f.quoteChar);
                if (i >= len_) break;
                if (src_[i].unicode() == u'\\') {
                    ++i;
                    continue;
                }
                CloseQuote(f, i);
                continue;
            }
            const uint8_t cls = Classify(c);
            if (cls == Plain) continue;
            if (cls == Backslash) {
                ++i;
                continue;
            }
            if (cls == Open) {
                const int32_t type =
                    c == u'{' ? rg_VelmarJSONJieDian::Object : rg_VelmarJSONJieDian::Array;
                if (!f.opened) { // only the root's frame opens here
                    f.opened = true;
                    root_.NodeType = type;
                    root_.Depth = f.depth;
                    f.mark = i;
                    continue;
                }
                const Range key = f.hasPending ? TakePendingKey(f) : Range();
                Append(f, key, Range(), type).depth = f.depth + 1;
                f.childDone = true;
                if (f.depth + 1 > kMaxJsonDepth) {
                    i = SkipContainer(i);
                    continue;
                }
                Frame inner{f.depth + 1};
                inner.opened = true;
                inner.mark = i;
                ++i;
                pushed = true;
                PushFrame(stack, inner); // f is not used past this point
                break;
            }
            if (!f.opened) {
                if (cls == Close) {
                    result = i;
                    break;
                }
                continue; // everything else before the opening bracket is skipped
            }
            if (cls == Quote) {
                if (!f.hasQuote) {
                    f.hasQuote = true, f.quoteOpen = true, f.quoteChar = c, f.quotePos = i;
                } else if (f.quoteChar == c) {
                    // A second quote of the same kind after a closed one: everything from
                    // the first opening quote to here is one quoted text.
                    CloseQuote(f, i);
                }
                continue;
            }
            // A separator: ":", ",", "}" or "]".
            bool memberStep = true;
            bool direct = false; // a bare value of a keyed member: straight to the member step
            if (cls == Colon) {
                if (f.hasPending) f.mark = i;
            } else if (f.childDone) {
                if (!f.hasPending) f.mark = i;
            } else if (!f.hasPending && f.hasQuote) {
                f.mark = i;
            } else if (!f.hasPending) {
                if (f.mark < i - 1) {
                    Range t;
                    TakeTrimmed(f.mark + 1, i - 1, t.pos, t.len);
                    if (t.len > 0) Append(f, Range(), t, rg_VelmarJSONJieDian::BareScalar);
                }
                f.mark = i;
                memberStep = false;
            } else if (f.hasQuote) {
                Append(f, Range(), f.pending, rg_VelmarJSONJieDian::QuotedScalar);
                f.hasPending = false;
                f.mark = i;
            } else {
                direct = true;
            }
            if (!direct) {
                if (f.hasQuote) {
                    f.hasQuote = false;
                    if (cls != Close) continue;
                    memberStep = false;
                }
                if (f.childDone) {
                    f.childDone = false;
                    memberStep = false;
                }
            }
            if (memberStep) {
                if (f.hasPending) {
                    const Range key = TakePendingKey(f);
                    if (f.mark + 1 <= i - 1) {
                        Range t;
                        TakeTrimmed(f.mark + 1, i - 1, t.pos, t.len);
                        Append(f, key, t, rg_VelmarJSONJieDian::BareScalar);
                    }
                } else {
                    TakeTrimmed(f.mark + 1, i - 1, f.pending.pos, f.pending.len);
                    f.hasPending = true;
                }
                f.mark = i;
            }
            if (cls == Close) {
                result = i;
                break;
            }
        }
        if (pushed) continue;
        if (result < 0) { // the text ended first: keep what each open container has
            while (!stack.empty()) {
                EndFrame(stack.back());
                stack.pop_back();
            }
            return std::max(len_, start + 1);
        }
        EndFrame(stack.back());
        stack.pop_back();
        if (stack.empty()) return result;
        i = result + 1; // the outer container goes on after the inner one's end
    }
}

} // namespace

rg_VelmarJSONLei::rg_VelmarJSONLei() : arena_(std::make_unique<JsonArena>()) {}
rg_VelmarJSONLei::~rg_VelmarJSONLei() = default;
rg_VelmarJSONLei::rg_VelmarJSONLei(const rg_VelmarJSONLei& other)
    : arena_(std::make_unique<JsonArena>()) {
    CopyFields(other);
}

int32_t rg_VelmarJSONLei::ParseText(const QString& text) {
    if (text != QLatin1String("-1")) SourceText = text.isEmpty() ? QStringLiteral("{}") : text;
    SourceLength = SourceText.size();
    // The previous tree is gone: a parsed one lies wholly in the arena and goes with it.
    RootNode.Reset();
    arena_->Rewind();
    arena_->ReleaseTexts();
    JsonBuild::MakeParsed(RootNode);
    JsonBuild::SetWhole(RootNode, RootKeyText());
    ScanAll();
    arena_->TrimUnused();
    SourceText = QString();
    // The scan linked every member below the root's members as they were placed.
    Holder* members = JsonBuild::Members(RootNode);
    for (size_t i = 0, n = RootNode.ChildList.size(); i < n; ++i)
        members[i].Node.ParentNode = intptr_t(&RootNode);
    SetBasePath(QString());
    return RootNode.NodeType;
}

void rg_VelmarJSONLei::ScanAll() {
    // The document keeps the text its tree reads (shared with the caller's, not copied,
    // unless it is storage the caller may change or free).
    QString kept = SourceText;
    if (!kept.isEmpty() && kept.data_ptr().d_ptr() == nullptr)
        kept = QString(kept.constData(), kept.size());
    Scanner scanner(arena_->Keep(new JsonText(std::move(kept))), SourceLength, arena_.get(),
                    RootNode);
    const qsizetype len = std::min<qsizetype>(SourceLength, SourceText.size());
    // The next "{" and "[" are remembered, so stray closing brackets cannot make the
    // search quadratic.
    qsizetype nextBrace = -2, nextBracket = -2;
    qsizetype d = -1;
    while (d + 1 < len) {
        if (nextBrace != -1 && nextBrace < d + 1)
            nextBrace = SourceText.indexOf(QLatin1Char('{'), d + 1);
        if (nextBrace == -1 && nextBracket != -1 && nextBracket < d + 1)
            nextBracket = SourceText.indexOf(QLatin1Char('['), d + 1);
        if (nextBrace >= len) nextBrace = -1;
        if (nextBracket >= len) nextBracket = -1;
        if (nextBrace < 0 && nextBracket < 0) break;
        d = scanner.ScanContainer(d);
    }
    scanner.Finish();
}

void rg_VelmarJSONLei::SetBasePath(const QString& path) {
    CurrentNode = 0;
    PathPrefix.clear();
    if (path.isEmpty()) return;
    const rg_VelmarJSONJieDian* node = FindByPath(path);
    if (node) {
        CurrentNode = intptr_t(node);
        PathPrefix = path;
    }
}

QStringList rg_VelmarJSONLei::SplitPathText(const QString& path, bool slashPaths) {
    QStringList segments;
    if (path.isEmpty()) return segments;
    if (slashPaths) {
        for (const QString& piece : SplitText(path, QStringLiteral("/")))
            segments << FrameworkTrim(piece);
        if (!segments.isEmpty() && segments.front().isEmpty()) segments.removeFirst();
        for (QString& s : segments) {
            const int n = ReadLeadingInt(s);
            if (QString::number(n) == s) s = QLatin1Char('[') + s + QLatin1Char(']');
        }
        return segments;
    }
    QString text;
    text.reserve(path.size() + 8);
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('[') && i > 0 && path[i - 1] != QLatin1Char('.') &&
            path[i - 1] != QLatin1Char('\\'))
            text += QLatin1Char('.');
        text += path[i];
    }
    for (const QString& piece : SplitText(text, QStringLiteral("."))) {
        QString s = FrameworkTrim(piece);
        if (s.contains(QLatin1String("#46#")))
            s.replace(QStringLiteral("#46#"), QStringLiteral("."));
        segments << s;
    }
    if (segments.size() >= 2 && segments.front().startsWith(QLatin1String("//"))) {
        if (segments.front() == QLatin1String("//"))
            segments.removeFirst();
        else
            segments.front().remove(0, 2);
    }
    return segments;
}

const rg_VelmarJSONJieDian* rg_VelmarJSONLei::WalkPath(const rg_VelmarJSONJieDian& start,
                                                       const QStringList& segments) const {
    const rg_VelmarJSONJieDian* node = &start;
    for (const QString& segment : segments) {
        node = &node->FindChild(segment);
        if (node->IsNull()) return nullptr;
    }
    return node;
}

const rg_VelmarJSONJieDian* rg_VelmarJSONLei::FindByPath(const QString& path) {
    if (CurrentNode)
        return WalkPath(*reinterpret_cast<const rg_VelmarJSONJieDian*>(CurrentNode),
                        SplitPath(path));
    if (!PathPrefix.isEmpty())
        return WalkPath(RootNode,
                        SplitPath(PathPrefix + QLatin1Char(SlashPaths ? '/' : '.') + path));
    return WalkPath(RootNode, SplitPath(path));
}

const rg_VelmarJSONJieDian* rg_VelmarJSONLei::FindByPath(const JsonPath& path) {
    // A bare prefix joins the path as text, and a path read in the other mode means
    // something else here: both go the way of the text.
    if (path.SlashPaths() != (SlashPaths != 0) || (!CurrentNode && !PathPrefix.isEmpty()))
        return FindByPath(path.Text());
    return path.Walk(CurrentNode ? *reinterpret_cast<const rg_VelmarJSONJieDian*>(CurrentNode)
                                 : RootNode);
}

namespace {
// The node a lookup found, or the shared null node; its address when asked for.
const rg_VelmarJSONJieDian& NodeOrNull(const rg_VelmarJSONJieDian* node, intptr_t* nodeAddress) {
    if (!node) return PrepareNullJsonNode();
    if (nodeAddress) *nodeAddress = intptr_t(node);
    return *node;
}

// The text of the node a lookup finds, timing the lookup when asked to.
template <class Find> QString TextOfLookup(Find find, intptr_t* nodeAddress, int64_t* elapsedMs) {
    const uint64_t start = elapsedMs ? GetTickCount64() : 0;
    const rg_VelmarJSONJieDian* node = find();
    if (nodeAddress) *nodeAddress = intptr_t(node);
    QString text = node ? node->NodeToText() : QString();
    if (elapsedMs) *elapsedMs = int64_t(GetTickCount64() - start);
    return text;
}
} // namespace

const rg_VelmarJSONJieDian& rg_VelmarJSONLei::GetNodeByPath(const JsonPath& path,
                                                            intptr_t* nodeAddress) {
    return NodeOrNull(FindByPath(path), nodeAddress);
}

QString rg_VelmarJSONLei::GetTextByPath(const JsonPath& path, intptr_t* nodeAddress,
                                        int64_t* elapsedMs) {
    return TextOfLookup([&] { return FindByPath(path); }, nodeAddress, elapsedMs);
}

const rg_VelmarJSONJieDian& rg_VelmarJSONLei::GetNodeByPath(const QString& path,
                                                            intptr_t* nodeAddress) {
    return NodeOrNull(FindByPath(path), nodeAddress);
}

QString rg_VelmarJSONLei::GetTextByPath(const QString& path, intptr_t* nodeAddress,
                                        int64_t* elapsedMs) {
    return TextOfLookup([&] { return FindByPath(path); }, nodeAddress, elapsedMs);
}

void rg_VelmarJSONLei::CopyFields(const rg_VelmarJSONLei& o) {
    SourceText = o.SourceText;
    RootNode = o.RootNode;
    SourceLength = o.SourceLength;
    Reserved1 = o.Reserved1;
    Reserved2 = o.Reserved2;
    Reserved3 = o.Reserved3;
    Reserved4 = o.Reserved4;
    Reserved5 = o.Reserved5;
    SlashPaths = o.SlashPaths;
    flags = o.flags;
    tag = o.tag;
    // The current node of the source lies in the source's tree: find its counterpart here.
    CurrentNode = 0;
    PathPrefix = o.PathPrefix;
    if (o.CurrentNode) {
        const QString prefix = o.PathPrefix;
        SetBasePath(prefix);
    }
}

void rg_VelmarJSONLei::SaveToStream(CObjectStream& s) const {
    s.Write(SourceText);
    RootNode.SaveToStream(s);
    s.Write(SourceLength);
    s.WriteAll(Reserved1, Reserved2, Reserved3, Reserved4, Reserved5);
    s.Write(int64_t(CurrentNode));
    s.Write(PathPrefix);
    s.Write(SlashPaths);
}

void rg_VelmarJSONLei::LoadFromStream(CObjectStream& s) {
    s.Read(SourceText);
    RootNode.LoadFromStream(s);
    s.Read(SourceLength);
    s.ReadAll(Reserved1, Reserved2, Reserved3, Reserved4, Reserved5);
    int64_t current = 0;
    s.Read(current);
    s.Read(PathPrefix);
    s.Read(SlashPaths);
    // An address saved from another tree is meaningless: find the node again.
    CurrentNode = 0;
    if (current != 0 && s.Status() == 0) SetBasePath(PathPrefix);
    if (SourceLength < 0 || SourceLength > SourceText.size()) SourceLength = SourceText.size();
}

} // namespace rg_VelmarJSON_package
