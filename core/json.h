#pragma once
// A lenient reader of the service's JSON replies. It keeps every key and scalar value as
// it stood in the source (quotes and backslash escapes included), never rejects input,
// and answers dotted paths such as "data[3].user.screen_name".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/mutex.h"
#include "framework/base/stream.h"

namespace rg_VelmarJSON_package {

class rg_VelmarJSONKanTao;
class rg_VelmarJSONJieDian;
class JsonArena;
struct JsonText;
struct JsonBuild;

// Containers nested deeper than this are kept as empty members and their contents
// skipped, so no input can exhaust the stack or memory.
constexpr int kMaxJsonDepth = 256;

// The members of a node, in source order: read-only to everyone but the node and the
// parser. Empty lists hold no storage; a list's count sits just before its first member.
class JsonMemberList {
public:
    JsonMemberList() = default;
    JsonMemberList(const JsonMemberList&) = delete;
    JsonMemberList& operator=(const JsonMemberList&) = delete;

    size_t size() const { return data_ ? reinterpret_cast<const size_t*>(data_)[-1] : 0; }
    bool empty() const { return data_ == nullptr; }
    inline const rg_VelmarJSONKanTao& operator[](size_t index) const;
    const rg_VelmarJSONKanTao* begin() const { return data_; }
    inline const rg_VelmarJSONKanTao* end() const;

private:
    friend class rg_VelmarJSONJieDian;
    friend struct JsonBuild;
    rg_VelmarJSONKanTao* data_ = nullptr;
};

// JSON node: one key/value pair, or a container with its members
class rg_VelmarJSONJieDian {
public:
    enum Type : int32_t { BareScalar = 0, QuotedScalar = 1, Object = 2, Array = 3 };

    static QString ClassName() {
        return QStringLiteral("rg_VelmarJSON_package::rg_VelmarJSONJieDian");
    }

    rg_VelmarJSONJieDian() = default;
    ~rg_VelmarJSONJieDian();
    // Copies are deep; the copy's parent links point into the copy itself (its top node
    // has no parent), never into the tree it was copied from.
    rg_VelmarJSONJieDian(const rg_VelmarJSONJieDian& other);
    rg_VelmarJSONJieDian& operator=(const rg_VelmarJSONJieDian& other);
    // Moving a node of a parsed tree out of its document copies it, so it never depends on
    // the document's storage.
    rg_VelmarJSONJieDian(rg_VelmarJSONJieDian&&) noexcept;
    rg_VelmarJSONJieDian& operator=(rg_VelmarJSONJieDian&&) noexcept;

    // The member's key exactly as it stood in the source (quotes included when it was
    // quoted); "JSON" for a parsed root, empty for array elements.
    QString RawKey() const;
    // A scalar's value as it stood in the source (quotes and escapes kept); empty for
    // containers.
    QString RawValue() const;

    int ChildCount() const;
    const rg_VelmarJSONJieDian& Child(int index) const;
    bool IsNull() const { return (flags & 1) != 0; }

    // The node's text: a scalar without its quotes (escapes kept), a container written
    // back compactly.
    QString NodeToText() const;
    // The member that a path segment selects, or the shared empty node.
    const rg_VelmarJSONJieDian& FindChild(const QString& segment) const;
    // Sets every member's ParentNode to its container, for the whole tree below.
    void LinkParents();

    // Only a node compared with itself is equal (the member list compares by identity).
    bool IsEqual(const rg_VelmarJSONJieDian& other) const { return this == &other; }
    void CopyFrom(const rg_VelmarJSONJieDian& other) { *this = other; }
    rg_VelmarJSONJieDian Clone() const { return *this; }
    void Reset();
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);

    // A parsed node reads its key and value from its document's copy of the parsed text by
    // position and its member list lies in the document's arena, so a large reply is built
    // without a reference count per text and thrown away without visiting its nodes.
    // Copies own their member lists and hold a counted reference to the text they read.
    // The fields are laid out to keep the node at 64 bytes.
    int32_t NodeType = BareScalar;
    int32_t Depth = 0;
    uint32_t flags = 0; // bit 0: the empty-object mark, borne only by NullJsonNode

private:
    uint32_t state_ = kOwned;
    JsonText* text_ = nullptr;
    uint32_t keyPos_ = 0, keyLen_ = 0, valuePos_ = 0, valueLen_ = 0;

public:
    JsonMemberList ChildList;
    intptr_t ParentNode = 0;
    intptr_t tag = 0;

private:
    friend class rg_VelmarJSONLei;
    friend class JsonPath;
    friend struct JsonBuild;
    // kOwned: the node holds a reference to its text and owns its member list (and so
    // everything below it); otherwise both belong to the document that parsed it.
    // kSplit: the text holds the key and a second text the value, each whole.
    enum : uint32_t { kOwned = 1, kSplit = 2 };
    QStringView KeyView() const;
    QStringView ValueView() const;
    // Gives back what the node owns and leaves it empty and owned.
    void Release() noexcept;
    // Takes over an owned node's contents (not its parent link).
    void TakeOwned(rg_VelmarJSONJieDian& other) noexcept;
    void RelinkMembers();
    void AssignTexts(const QString& key, const QString& value);
    void WriteChildren(QString& out) const;
    qsizetype MeasureText() const;
    void LoadFromStreamAt(CObjectStream& s, int level);
};

// JSON child holder: wraps one node so a node's members can live in a list
class rg_VelmarJSONKanTao {
public:
    rg_VelmarJSONKanTao() = default;
    static QString ClassName() {
        return QStringLiteral("rg_VelmarJSON_package::rg_VelmarJSONKanTao");
    }
    bool IsEqual(const rg_VelmarJSONKanTao& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const { Node.SaveToStream(s); }
    void LoadFromStream(CObjectStream& s) { Node.LoadFromStream(s); }

    rg_VelmarJSONJieDian Node;
};

const rg_VelmarJSONKanTao& JsonMemberList::operator[](size_t index) const {
    return data_[index];
}
const rg_VelmarJSONKanTao* JsonMemberList::end() const {
    return data_ + size();
}

// The shared empty node that every path finding nothing returns, and its lock.
extern rg_VelmarJSONJieDian NullJsonNode;
extern rg_HuChiSuoLei NullJsonNodeLock;
// Restores NullJsonNode to its empty state unless it still bears the empty mark.
const rg_VelmarJSONJieDian& PrepareNullJsonNode();

// A path read once into its steps, for a query repeated on many replies or from many
// nodes: walking it selects exactly what the same path text selects, without taking the
// text apart again on every query.
class JsonPath {
public:
    // The empty path: the start node itself.
    JsonPath() = default;
    // A path in dot mode, or in slash mode when slashPaths is set (see SplitPath).
    explicit JsonPath(const QString& path, bool slashPaths = false);

    const QString& Text() const { return text_; }
    bool SlashPaths() const { return slash_; }
    // The node the path selects below start, or nullptr when it selects nothing.
    const rg_VelmarJSONJieDian* Walk(const rg_VelmarJSONJieDian& start) const;
    // The text of that node, or the empty text.
    QString TextFrom(const rg_VelmarJSONJieDian& start) const;

    // One segment: the n-th member (an index, or the n-th with the key), or none at all.
    struct Step {
        enum Kind : int32_t { Index, Key, Nothing } kind = Nothing;
        int32_t n = 0;
        QString key; // compared with the members' keys without their quotes
    };
    static Step ReadStep(const QString& segment);
    static const rg_VelmarJSONJieDian* FindStep(const rg_VelmarJSONJieDian& node, const Step& step);

private:
    QString text_;
    bool slash_ = false;
    std::vector<Step> steps_;
};

// Three-way comparison by UTF-16 code units.
int CompareRecordText(const QString& a, const QString& b);
// A quoted value without its first and last characters, trimmed; others unchanged.
QString StripJsonQuotes(const QString& value);

// For tests: parsed texts longer than this many code units give each node texts of its own
// instead of positions in the parsed text (0 restores the normal limit, 2^32 - 1).
void SetJsonPositionLimitForTest(qsizetype limit);

// JSON document: parses a reply and answers path queries
class rg_VelmarJSONLei {
public:
    static QString ClassName() { return QStringLiteral("rg_VelmarJSON_package::rg_VelmarJSONLei"); }

    rg_VelmarJSONLei();
    ~rg_VelmarJSONLei();
    rg_VelmarJSONLei(const rg_VelmarJSONLei& other);
    rg_VelmarJSONLei& operator=(const rg_VelmarJSONLei& other) {
        if (this != &other) CopyFields(other);
        return *this;
    }

    // Parses a text into the document, replacing the previous tree, and returns the root's
    // type: 2 or 3 when a container was found, else 0. An empty text reads as "{}"; the
    // text "-1" parses the document's own SourceText.
    int32_t ParseText(const QString& text);
    // The node a path selects, or NullJsonNode. nodeAddress receives the node's address
    // when one was found.
    const rg_VelmarJSONJieDian& GetNodeByPath(const QString& path, intptr_t* nodeAddress = nullptr);
    // The text of the node a path selects, or the empty text. nodeAddress receives the
    // node's address (0 when none); elapsedMs the milliseconds the query took.
    QString GetTextByPath(const QString& path, intptr_t* nodeAddress = nullptr,
                          int64_t* elapsedMs = nullptr);
    // The same queries with a path read beforehand; the results are those of its text.
    const rg_VelmarJSONJieDian& GetNodeByPath(const JsonPath& path,
                                              intptr_t* nodeAddress = nullptr);
    QString GetTextByPath(const JsonPath& path, intptr_t* nodeAddress = nullptr,
                          int64_t* elapsedMs = nullptr);
    QString GetPrefix() const { return PathPrefix; }
    // Splits a path into segments by the path syntax (dot or slash mode).
    QStringList SplitPath(const QString& path) const {
        return SplitPathText(path, SlashPaths != 0);
    }
    static QStringList SplitPathText(const QString& path, bool slashPaths);

    bool IsEqual(const rg_VelmarJSONLei& other) const { return this == &other; }
    void CopyFrom(const rg_VelmarJSONLei& other) { *this = other; }
    rg_VelmarJSONLei Clone() const { return *this; }
    void Reset() { *this = rg_VelmarJSONLei(); }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);

private:
    // Holds the parsed tree's member lists and texts; declared first so it outlives the tree.
    std::unique_ptr<JsonArena> arena_;

public:
    QString SourceText;
    rg_VelmarJSONJieDian RootNode;
    struct FileMemberPlaceholder {
    } FileMember; // the unused file read/write member
    int64_t SourceLength = 0;
    int32_t Reserved1 = 0;
    QByteArray Reserved2;
    int32_t Reserved3 = 10240;
    int32_t Reserved4 = 0;
    QByteArray Reserved5;
    intptr_t CurrentNode = 0;
    QString PathPrefix;
    int32_t SlashPaths = 0;
    uint32_t flags = 0;
    intptr_t tag = 0;

private:
    void CopyFields(const rg_VelmarJSONLei& other);
    void ScanAll();
    const rg_VelmarJSONJieDian* FindByPath(const QString& path);
    const rg_VelmarJSONJieDian* FindByPath(const JsonPath& path);
    const rg_VelmarJSONJieDian* WalkPath(const rg_VelmarJSONJieDian& start,
                                         const QStringList& segments) const;
    // Makes the node a path finds the start of relative paths (the empty path clears it).
    void SetBasePath(const QString& path);
};

} // namespace rg_VelmarJSON_package

using rg_VelmarJSON_package::JsonPath;
using rg_VelmarJSON_package::rg_VelmarJSONJieDian;
using rg_VelmarJSON_package::rg_VelmarJSONKanTao;
using rg_VelmarJSON_package::rg_VelmarJSONLei;
