#pragma once
// A lenient reader of the service's JSON replies. It keeps every key and scalar value as
// it stood in the source (quotes and backslash escapes included), never rejects input,
// and answers dotted paths such as "data[3].user.screen_name".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

#include "framework/base/mutex.h"
#include "framework/base/stream.h"

namespace rg_VelmarJSON_package {

class rg_VelmarJSONKanTao;
class JsonArena;

// Containers nested deeper than this are kept as empty members and their contents
// skipped, so no input can exhaust the stack or memory.
constexpr int kMaxJsonDepth = 256;

// JSON node: one key/value pair, or a container with its members
class rg_VelmarJSONJieDian {
public:
    enum Type : int32_t { BareScalar = 0, QuotedScalar = 1, Object = 2, Array = 3 };

    static QString ClassName() {
        return QStringLiteral("rg_VelmarJSON_package::rg_VelmarJSONJieDian");
    }

    rg_VelmarJSONJieDian();
    // A node whose member list is allocated from the given resource (the parser's arena).
    explicit rg_VelmarJSONJieDian(std::pmr::memory_resource* lists);
    ~rg_VelmarJSONJieDian();
    // Copies are deep; the copy's parent links point into the copy itself (its top node
    // has no parent), never into the tree it was copied from.
    rg_VelmarJSONJieDian(const rg_VelmarJSONJieDian& other);
    rg_VelmarJSONJieDian& operator=(const rg_VelmarJSONJieDian& other);
    rg_VelmarJSONJieDian(rg_VelmarJSONJieDian&&) noexcept;
    rg_VelmarJSONJieDian& operator=(rg_VelmarJSONJieDian&&) noexcept;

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

    // RawKey and RawValue of a parsed node share the storage of the parsed text (as
    // implicitly shared slices, not followed by a NUL): read them with their size().
    // Copies of nodes and the tree own their member lists; a parsed tree's lists live in
    // its document's arena. The small fields sit together to keep the node compact.
    int32_t NodeType = BareScalar;
    int32_t Depth = 0;
    uint32_t flags = 0; // bit 0: the empty-object mark, borne only by NullJsonNode
    QString RawKey;
    QString RawValue;
    std::pmr::vector<rg_VelmarJSONKanTao> ChildList;
    intptr_t ParentNode = 0;
    intptr_t tag = 0;

private:
    friend class rg_VelmarJSONLei;
    void WriteChildren(QString& out) const;
    qsizetype MeasureText() const;
    void LoadFromStreamAt(CObjectStream& s, int level);
};

// JSON child holder: wraps one node so a node's members can live in a list
class rg_VelmarJSONKanTao {
public:
    rg_VelmarJSONKanTao() = default;
    explicit rg_VelmarJSONKanTao(std::pmr::memory_resource* lists) : Node(lists) {}
    static QString ClassName() {
        return QStringLiteral("rg_VelmarJSON_package::rg_VelmarJSONKanTao");
    }
    bool IsEqual(const rg_VelmarJSONKanTao& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const { Node.SaveToStream(s); }
    void LoadFromStream(CObjectStream& s) { Node.LoadFromStream(s); }

    rg_VelmarJSONJieDian Node;
};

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
    // Holds the member lists of the parsed tree; declared first so it outlives the tree.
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
