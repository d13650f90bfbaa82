/*
 * Tests rg_VelmarJSONLei, a lenient JSON reader that builds a tree of rg_VelmarJSONJieDian nodes
 * and answers queries by path. ParseText replaces the whole tree and returns the root type: 2 for
 * an object, 3 for an array, and 0 when the text holds no bracket. Paths use dots, [n] indexes,
 * ->n for repeated keys and #46# for a dot inside a key, and every miss lands on the shared
 * NullJsonNode. JsonPath reads a path once and must select the same node as the text form. Later
 * tests cover copies, moves, streams, texts outliving the document, and hostile input.
 */
#include <gtest/gtest.h>

#include "core/json.h"
#include "print_qstring.h"
#include "support/samples.h"

namespace {

// The cases write quotes as single quotes, which the reader treats like double ones.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct PathCase {
    const char* path;
    const char* text;
};

// Each document is parsed once for all its paths, and the JSON and the path are streamed into any
// failure message.
void ExpectPaths(const char* json, std::initializer_list<PathCase> cases) {
    rg_VelmarJSONLei doc;
    doc.ParseText(Q(json));
    for (const PathCase& c : cases)
        EXPECT_EQ(doc.GetTextByPath(Q(c.path)), Q(c.text)) << json << "  path: " << c.path;
}

TEST(Json, ObjectMembersAndCompactText) {
    rg_VelmarJSONLei doc;
    EXPECT_EQ(doc.ParseText(Q("{'a': 1, 'b': 'x', 'c': [1, 2], 'd': {'e': true, 'f': null}}")), 2);
    // Strings come back without quotes. Containers print compactly: a colon with no blank after
    // it, ", " between items, and quotes kept as single ones. An empty path gives the whole root,
    // and a missing key gives empty text.
    ExpectPaths("{'a': 1, 'b': 'x', 'c': [1, 2], 'd': {'e': true, 'f': null}}",
                {{"a", "1"},
                 {"b", "x"},
                 {"c", "[1, 2]"},
                 {"c[1]", "2"},
                 {"d", "{'e':true, 'f':null}"},
                 {"d.e", "true"},
                 {"d.f", "null"},
                 {"x", ""},
                 {"", "{'a':1, 'b':'x', 'c':[1, 2], 'd':{'e':true, 'f':null}}"}});
}

TEST(Json, SpecimenTable) {
    // Escapes are kept as written, not unescaped.
    ExpectPaths("{'name':'A\\'b'}", {{"name", "A\\'b"}});
    // Keys need no quotes, and a key with no value gives empty text.
    ExpectPaths("{a: 1, 'b': 'x y', c: }", {{"a", "1"}, {"b", "x y"}, {"c", ""}});
    ExpectPaths("[1, 'two', {'x':3}, [4,5]]", {{"[0]", "1"},
                                               {"[1]", "two"},
                                               {"[2].x", "3"},
                                               {"[3]", "[4, 5]"},
                                               {"[3][1]", "5"},
                                               {"[4]", ""},
                                               {"[-1]", ""}});
    // The empty slot is skipped, so [1] is 2.
    ExpectPaths("[1,,2]", {{"[1]", "2"}, {"", "[1, 2]"}});
    // The plain key gives the first of two repeats, and ->1 the second, so ->n counts repeats from
    // zero. ->2 and ->-1 miss.
    ExpectPaths("{'a':1,'a':2}", {{"a", "1"}, {"a->1", "2"}, {"a->2", ""}, {"a->-1", ""}});
    // #46# stands for a dot inside a key, while a plain "a.b" walks into "a" and then "b" and
    // misses.
    ExpectPaths("{'a.b':5}", {{"a#46#b", "5"}, {"a.b", ""}});
    // Blanks around keys and around string contents are trimmed.
    ExpectPaths("{' a ':1}", {{"a", "1"}});
    ExpectPaths("{'x':'  sp  '}", {{"x", "sp"}});
    // Text outside brackets is ignored, and the members of both top-level objects can be reached
    // from the root.
    ExpectPaths("junk {'a':1} more {'b':2}", {{"a", "1"}, {"b", "2"}});
    ExpectPaths("}{'a':1}", {{"a", "1"}});
    // A mismatched closer still ends the open array.
    ExpectPaths("{'a':[1,2}", {{"a", "[1, 2]"}});
    ExpectPaths("{'data':[{'user':{'name':'N','id':123}}],'total_number':35}",
                {{"data[0].user.name", "N"},
                 {"//data[0].user.id", "123"},
                 {"total_number", "35"},
                 {"data", "[{'user':{'name':'N', 'id':123}}]"}});
    ExpectPaths("{'k':{}}", {{"k", "{}"}});
    ExpectPaths("{'k':[]}", {{"k", "[]"}});
    // In double-quoted strings the escapes also stay as written, and a number keeps its written
    // form.
    ExpectPaths("{\"s\":\"a\\\"b\\\\\", \"n\": -1.5e3 }", {{"s", "a\\\"b\\\\"}, {"n", "-1.5e3"}});
    ExpectPaths("{'a':{},'b':1,'c':['x','y'],'d':[],'e':\"q\"}",
                {{"b", "1"}, {"c[1]", "y"}, {"c", "['x', 'y']"}, {"d", "[]"}, {"e", "q"}});
    ExpectPaths("{'a':{'b':[10,{'c':'deep'}]}, 'z':0}", {{"a.b[1].c", "deep"}, {"z", "0"}});
}

TEST(Json, MembersAndTypes) {
    rg_VelmarJSONLei doc;
    doc.ParseText(Q("{a: 1, 'b': 'x y', c: }"));
    const rg_VelmarJSONJieDian& c = doc.GetNodeByPath(Q("c"));
    // A key without a value is a real node of type 0, not the shared null node.
    EXPECT_FALSE(c.IsNull());
    EXPECT_EQ(c.NodeType, 0);
    EXPECT_EQ(c.RawKey(), Q("c"));
    EXPECT_EQ(c.RawValue(), QString());
    EXPECT_EQ(doc.GetNodeByPath(Q("b")).NodeType, 1);
    // RawKey and RawValue keep the quotes that GetTextByPath strips off.
    EXPECT_EQ(doc.GetNodeByPath(Q("b")).RawKey(), Q("'b'"));
    EXPECT_EQ(doc.GetNodeByPath(Q("b")).RawValue(), Q("'x y'"));

    doc.ParseText(Q("{'data':[{'user':{'name':'N','id':123}}],'total_number':35}"));
    EXPECT_EQ(doc.GetNodeByPath(Q("data")).ChildCount(), 1);
    EXPECT_EQ(doc.GetNodeByPath(Q("data")).NodeType, 3);
    // The root's key is "JSON". Depth counts from the root: data is 1, its entry 2 and user 3.
    EXPECT_EQ(doc.RootNode.RawKey(), Q("JSON"));
    EXPECT_EQ(doc.GetNodeByPath(Q("data[0].user")).Depth, 3);
    // Parent links lead back up to the root.
    const rg_VelmarJSONJieDian& user = doc.GetNodeByPath(Q("data[0].user"));
    // ParentNode holds the parent's address as an integer. It is 0 only at the root.
    const auto* entry = reinterpret_cast<const rg_VelmarJSONJieDian*>(user.ParentNode);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ParentNode, intptr_t(&doc.GetNodeByPath(Q("data"))));
    EXPECT_EQ(doc.GetNodeByPath(Q("data")).ParentNode, intptr_t(&doc.RootNode));
    EXPECT_EQ(doc.RootNode.ParentNode, 0);

    intptr_t address = 0;
    // The optional address receives the found node. On a miss GetTextByPath writes 0 there and
    // reports a non-negative elapsed time.
    EXPECT_EQ(doc.GetTextByPath(Q("total_number"), &address), Q("35"));
    EXPECT_EQ(address, intptr_t(&doc.GetNodeByPath(Q("total_number"))));
    int64_t elapsed = -1;
    EXPECT_EQ(doc.GetTextByPath(Q("nope"), &address, &elapsed), QString());
    EXPECT_EQ(address, 0);
    EXPECT_GE(elapsed, 0);
    address = 42;
    doc.GetNodeByPath(Q("nope"), &address);
    EXPECT_EQ(address, 42); // left as it was on a miss
}

TEST(Json, RootStates) {
    rg_VelmarJSONLei doc;
    // Text with no brackets yields type 0, no members and empty text even for the whole root.
    EXPECT_EQ(doc.ParseText(Q("no brackets here")), 0);
    EXPECT_EQ(doc.RootNode.ChildCount(), 0);
    EXPECT_EQ(doc.GetTextByPath(QString()), QString());
    // Empty text yields an empty object, whose text is "{}".
    EXPECT_EQ(doc.ParseText(QString()), 2);
    EXPECT_EQ(doc.GetTextByPath(QString()), Q("{}"));
    // An unclosed object still sets type 2 but keeps no members.
    EXPECT_EQ(doc.ParseText(Q("{'a':1")), 2);
    EXPECT_EQ(doc.RootNode.ChildCount(), 0);
    // The root takes the type of the last top-level container.
    EXPECT_EQ(doc.ParseText(Q("{'a':1} [2]")), 3);
    // Both top-level containers add their members to the one root: "a" and the array item.
    EXPECT_EQ(doc.RootNode.ChildCount(), 2);
    // Every parse replaces the tree and empties the source text.
    EXPECT_EQ(doc.ParseText(Q("{'b':2}")), 2);
    EXPECT_EQ(doc.GetTextByPath(Q("a")), QString());
    EXPECT_TRUE(doc.SourceText.isEmpty());
}

TEST(Json, EveryMissReturnsTheSharedEmptyNode) {
    rg_VelmarJSONLei doc;
    doc.ParseText(Q("{'a':[1],'b':{'c':2}}"));
    // Each kind of miss is tried: an unknown key, an index out of range, a walk past a leaf, and a
    // repeat that does not exist.
    const rg_VelmarJSONJieDian* miss[] = {&doc.GetNodeByPath(Q("x")), &doc.GetNodeByPath(Q("a[5]")),
                                          &doc.GetNodeByPath(Q("b.c.d")),
                                          &doc.GetNodeByPath(Q("a->3"))};
    for (const auto* m : miss) {
        EXPECT_EQ(m, &rg_VelmarJSON_package::NullJsonNode);
        EXPECT_EQ(m->NodeType, 0);
        EXPECT_EQ(m->ChildCount(), 0);
        EXPECT_TRUE(m->IsNull());
    }
    // Data copied into the empty node is cleared again at the next miss.
    rg_VelmarJSON_package::NullJsonNode.CopyFrom(doc.GetNodeByPath(Q("b")));
    EXPECT_EQ(doc.GetNodeByPath(Q("x")).ChildCount(), 0);
    EXPECT_TRUE(doc.GetNodeByPath(Q("x")).IsNull());
}

TEST(Json, SplitPathRules) {
    rg_VelmarJSONLei doc;
    // A bracket starts a segment of its own, even right after another bracket.
    EXPECT_EQ(doc.SplitPath(Q("data[3].user")), (QStringList{Q("data"), Q("[3]"), Q("user")}));
    EXPECT_EQ(doc.SplitPath(Q("a[1][2]")), (QStringList{Q("a"), Q("[1]"), Q("[2]")}));
    // A backslash before "[" keeps the bracket as part of the key.
    EXPECT_EQ(doc.SplitPath(Q("a\\[1]")), (QStringList{Q("a\\[1]")}));
    // Blanks around segments are trimmed, and a trailing dot leaves one empty last segment.
    EXPECT_EQ(doc.SplitPath(Q(" a . b .")), (QStringList{Q("a"), Q("b"), QString()}));
    // A leading "//." is dropped, but a lone "//" stays as a key name.
    EXPECT_EQ(doc.SplitPath(Q("//.a")), (QStringList{Q("a")}));
    EXPECT_EQ(doc.SplitPath(Q("//")), (QStringList{Q("//")}));
    EXPECT_TRUE(doc.SplitPath(QString()).isEmpty());

    // With SlashPaths set, '/' separates segments, a leading slash is dropped and a numeric
    // segment such as "3" becomes an index. " 007" stays the key "007" after trimming.
    doc.SlashPaths = 1;
    EXPECT_EQ(doc.SplitPath(Q("/data/3/user/ 007")),
              (QStringList{Q("data"), Q("[3]"), Q("user"), Q("007")}));
    doc.ParseText(Q("{'data':[0,{'user':'u'}]}"));
    EXPECT_EQ(doc.GetTextByPath(Q("/data/1/user")), Q("u"));
}

// A path read beforehand selects the very node its text selects, in every form of the
// path syntax, from the root, from a current node and after a bare prefix.
TEST(Json, PathReadOnceSelectsWhatItsTextSelects) {
    rg_VelmarJSONLei doc;
    doc.ParseText(Q("{'data':[{'user':{'id':1,'name':''}},{'user':{'id':2}, 'user':{'id':3}}],"
                    "a.b: 'dotted', '//': {'c': 'slashes'}, 'c': 'top', k: [10, [20, 21]]}"));
    const char* paths[] = {"data[1].user.id",
                           "data[1].user->1.id",
                           "data[1].user->2.id",
                           "data[1].user->-1",
                           "data[0].user.name",
                           "data[5].user",
                           "data[-1]",
                           "data[abc].user.id",
                           "data.[1]",
                           "a#46#b",
                           "//.c",
                           "//",
                           "// .c",
                           " data [0] . user . id ",
                           "k[1][0]",
                           "k[1][0].x",
                           "data[0].",
                           "",
                           "missing",
                           "c"};
    const auto expectSame = [&](const char* what) {
        for (const char* p : paths) {
            // The JsonPath uses the document's slash mode, so both forms read the path the same
            // way.
            const JsonPath path(Q(p), doc.SlashPaths != 0);
            // Both addresses start at -1, so a form that left its address untouched would show up
            // as a mismatch.
            intptr_t fromText = -1, fromPath = -1;
            const QString text = doc.GetTextByPath(Q(p), &fromText);
            EXPECT_EQ(doc.GetTextByPath(path, &fromPath), text) << what << " path: " << p;
            EXPECT_EQ(fromPath, fromText) << what << " path: " << p;
            EXPECT_EQ(&doc.GetNodeByPath(path), &doc.GetNodeByPath(Q(p))) << what << " " << p;
        }
    };
    expectSame("root");
    // ->1 picks the second "user" in data[1], whose id is 3.
    EXPECT_EQ(doc.GetTextByPath(JsonPath(Q("data[1].user->1.id"))), Q("3"));

    // From a node: the walk starts there, a miss is no node at all.
    const rg_VelmarJSONJieDian& user = doc.GetNodeByPath(Q("data[1]"));
    // TextFrom and Walk start at the given node. An empty path walks to that node itself, and a
    // miss gives nullptr rather than the shared null node.
    EXPECT_EQ(JsonPath(Q("user->1.id")).TextFrom(user), Q("3"));
    EXPECT_EQ(JsonPath().Walk(user), &user);
    EXPECT_EQ(JsonPath(Q("user.name")).Walk(user), nullptr);
    EXPECT_EQ(JsonPath(Q("x")).TextFrom(rg_VelmarJSON_package::NullJsonNode), QString());

    // With CurrentNode and PathPrefix set, queries start at the "//" member, and both forms must
    // still agree.
    doc.CurrentNode = intptr_t(&doc.GetNodeByPath(Q("//")));
    doc.PathPrefix = Q("//");
    expectSame("current node");
    // A prefix without its node joins the path as text: "//.c" is then no leading mark.
    doc.CurrentNode = 0;
    doc.PathPrefix = Q("data[1]");
    expectSame("bare prefix");
    doc.PathPrefix.clear();

    // Slash mode, and a path read in the mode the document does not use.
    doc.SlashPaths = 1;
    for (const char* p : {"/data/1/user/id", "data/0/user/name", "/k/1/1", "/data/x"}) {
        // In slash mode a JsonPath read in either mode must give the same text as the text path
        // read by the document.
        EXPECT_EQ(doc.GetTextByPath(JsonPath(Q(p), true)), doc.GetTextByPath(Q(p))) << p;
        EXPECT_EQ(doc.GetTextByPath(JsonPath(Q(p), false)), doc.GetTextByPath(Q(p))) << p;
    }
    EXPECT_EQ(doc.GetTextByPath(JsonPath(Q("/k/1/1"), true)), Q("21"));
}

TEST(Json, CopiesAreIndependent) {
    auto source = std::make_unique<rg_VelmarJSONLei>();
    source->ParseText(Q("{'data':[{'user':{'name':'N'}}]}"));
    rg_VelmarJSONLei copy(*source);
    rg_VelmarJSONLei assigned;
    assigned.CopyFrom(*source);
    // The copy constructor and CopyFrom both run before the source is destroyed.
    source.reset(); // the copies must not reach into the destroyed tree

    for (rg_VelmarJSONLei* doc : {&copy, &assigned}) {
        EXPECT_EQ(doc->GetTextByPath(Q("data[0].user.name")), Q("N"));
        const rg_VelmarJSONJieDian& user = doc->GetNodeByPath(Q("data[0].user"));
        const rg_VelmarJSONJieDian& entry = doc->GetNodeByPath(Q("data[0]"));
        // In each copy the parent links point into that copy's own tree.
        EXPECT_EQ(user.ParentNode, intptr_t(&entry));
        EXPECT_EQ(doc->GetNodeByPath(Q("data")).ParentNode, intptr_t(&doc->RootNode));
        EXPECT_FALSE(doc->IsEqual(copy) && doc->IsEqual(assigned));
    }

    // Clone gives a detached node: it has no parent, its children point to the clone, and it
    // prints the same text. IsEqual is still false against the node it came from.
    rg_VelmarJSONJieDian node = copy.GetNodeByPath(Q("data[0]")).Clone();
    EXPECT_EQ(node.ParentNode, 0);
    EXPECT_EQ(node.Child(0).ParentNode, intptr_t(&node));
    EXPECT_EQ(node.NodeToText(), Q("{'user':{'name':'N'}}"));
    EXPECT_FALSE(node.IsEqual(copy.GetNodeByPath(Q("data[0]"))));
    EXPECT_TRUE(node.IsEqual(node));
}

TEST(Json, StreamRoundTripAndShortRead) {
    rg_VelmarJSONLei doc;
    doc.ParseText(Q("{'a':[1,{'b':'x'}],'c':null}"));
    CObjectStream out;
    doc.SaveToStream(out);

    CObjectStream in(out.Bytes());
    rg_VelmarJSONLei loaded;
    loaded.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(loaded.GetTextByPath(QString()), doc.GetTextByPath(QString()));
    EXPECT_EQ(loaded.GetTextByPath(Q("a[1].b")), Q("x"));
    // Loading rebuilds the parent links inside the loaded tree.
    EXPECT_EQ(loaded.GetNodeByPath(Q("a[1]")).ParentNode, intptr_t(&loaded.GetNodeByPath(Q("a"))));
    EXPECT_EQ(loaded.Reserved3, 10240);

    // Cuts at 3 bytes, at the middle and one byte short of the end all end with status -3.
    for (qsizetype cut : {qsizetype(3), out.Bytes().size() / 2, out.Bytes().size() - 1}) {
        CObjectStream shortIn(out.Bytes().left(cut));
        rg_VelmarJSONLei broken;
        broken.LoadFromStream(shortIn);
        EXPECT_EQ(shortIn.Status(), -3) << cut;
    }
    // A damaged member count is refused, not allocated.
    QByteArray bytes = out.Bytes();
    const qsizetype countAt = 4 + 4 + 4 + 2 * 4 + 4; // text, type, key "JSON", empty value
    int32_t huge = 0x7FFFFFFF;
    // Writing 0x7FFFFFFF over the root's member count must make the load fail, not reserve room
    // for that many members.
    memcpy(bytes.data() + countAt, &huge, 4);
    CObjectStream damaged(bytes);
    rg_VelmarJSONLei broken;
    broken.LoadFromStream(damaged);
    EXPECT_EQ(damaged.Status(), -3);
}

TEST(Json, ParseOwnSourceText) {
    rg_VelmarJSONLei doc;
    doc.SourceText = Q("{'k':'v'}");
    // "-1" as the argument makes ParseText parse the document's own SourceText instead.
    EXPECT_EQ(doc.ParseText(Q("-1")), 2);
    EXPECT_EQ(doc.GetTextByPath(Q("k")), Q("v"));
}

// No input may crash, hang or exhaust memory; the table runs under the sanitizers too.
TEST(Json, BadInputNeverCrashes) {
    struct Bad {
        const char* name;
        QString text;
    };
    std::vector<Bad> table = {
        {"deep objects", QString(100000, QLatin1Char('{'))},
        {"deep arrays", QString(100000, QLatin1Char('['))},
        {"10 MB of {", QString(10 * 1024 * 1024, QLatin1Char('{'))},
        {"stray closers", QString(200000, QLatin1Char('}')) + Q("{'a':1}")},
        {"stray brackets", Q("]]}}[{]}[[{{'a':}]]]:,:,")},
        {"unterminated string", Q("{'a':'never ends")},
        {"unterminated escape", Q("{'a':'x\\")},
        {"lone backslash", Q("\\")},
        {"lone quote", Q("{'}")},
        {"NUL bytes", QString::fromUtf16(u"{\0'a\0':\0 1\0,\0}\0", 16)},
        {"colons only", Q("{:::,,,}")},
    };
    QString garbage;
    // A fixed linear congruential generator makes the 200000 random UTF-16 units the same on every
    // run, surrogates and NULs included.
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += QChar(char16_t((x >> 16) & 0xFFFF));
    }
    table.push_back({"binary garbage", garbage});
    QString nested;
    for (int i = 0; i < 50000; ++i)
        nested += Q("{'k':[");
    table.push_back({"deep keyed nesting", nested});

    for (const Bad& b : table) {
        rg_VelmarJSONLei doc;
        doc.ParseText(b.text);
        // Queries and a copy of whatever was built still work.
        rg_VelmarJSONLei copy(doc);
        (void)copy.GetTextByPath(Q("a"));
        // The printed root may be at most about twice the input, so whatever was built stays
        // bounded.
        EXPECT_LE(copy.GetTextByPath(QString()).size(), b.text.size() * 2 + 8) << b.name;
    }
}

// A run of quotes makes every other quote close a text from the first one onwards, so the
// members' values overlap: they must cost memory by count, not by their summed lengths
// (here about 5 * 10^9 code units).
TEST(Json, OverlappingQuotedTextsStayCheap) {
    const int quotes = 200001;
    rg_VelmarJSONLei doc;
    EXPECT_EQ(doc.ParseText(Q("{") + QString(quotes, QLatin1Char('\'')) + Q("}")), 2);
    // With 200001 quotes, (200001 - 1) / 2 gives 100000 members. The first member's key is two
    // quotes and its value three, and the last value spans every quote.
    ASSERT_EQ(doc.RootNode.ChildCount(), (quotes - 1) / 2);
    const rg_VelmarJSONJieDian& first = doc.RootNode.Child(0);
    EXPECT_EQ(first.RawKey(), Q("''"));
    EXPECT_EQ(first.RawValue(), Q("'''"));
    EXPECT_EQ(first.NodeType, 1);
    const rg_VelmarJSONJieDian& last = doc.RootNode.Child(doc.RootNode.ChildCount() - 1);
    EXPECT_EQ(last.RawKey().size(), quotes - 1);
    EXPECT_EQ(last.RawValue(), QString(quotes, QLatin1Char('\'')));
}

// Keys and values share the parsed text's storage; whatever leaves the document must not
// depend on it: later parses, the caller changing its text, the document's end.
TEST(Json, TextsOutliveTheDocumentAndItsSource) {
    QString source = Q("{'n': 12345, 's': 'abc', 'o': {'k': [true, 'v']}}");
    auto doc = std::make_unique<rg_VelmarJSONLei>();
    doc->ParseText(source);
    const QString number = doc->GetTextByPath(Q("n"));
    const QString key = doc->GetNodeByPath(Q("s")).RawKey();
    rg_VelmarJSONJieDian subtree = doc->GetNodeByPath(Q("o")).Clone();
    rg_VelmarJSONLei copy(*doc);
    // A returned value is a text of its own, not a window on the whole reply.
    EXPECT_LE(number.capacity(), 64);

    source.fill(QLatin1Char('x')); // the caller reuses its buffer
    // A much larger reply is parsed into the same document before it is destroyed. None of the
    // texts taken earlier may change.
    doc->ParseText(Q("[") + QString(5000, QLatin1Char('9')) + Q(", {'big': 1}]"));
    EXPECT_EQ(doc->GetTextByPath(Q("[1].big")), Q("1"));
    doc.reset();

    // The number, the key, the cloned subtree and the copy are all read after the document is
    // gone.
    EXPECT_EQ(number, Q("12345"));
    EXPECT_EQ(key, Q("'s'"));
    EXPECT_EQ(subtree.NodeToText(), Q("{'k':[true, 'v']}"));
    EXPECT_EQ(copy.GetTextByPath(Q("o.k[1]")), Q("v"));
    EXPECT_EQ(copy.GetTextByPath(QString()), Q("{'n':12345, 's':'abc', 'o':{'k':[true, 'v']}}"));
    // The copy parses on its own too, also from static text.
    EXPECT_EQ(copy.ParseText(QStringLiteral("{'lit': 'from static text'}")), 2);
    EXPECT_EQ(copy.GetTextByPath(Q("lit")), Q("from static text"));
}

// One document parsing replies of changing sizes reuses its storage; each tree is whole.
TEST(Json, ReparsingChangingSizes) {
    rg_VelmarJSONLei doc;
    // The sizes grow, shrink, drop to zero and grow again, so the storage reused between parses
    // must not leak old entries into a new tree.
    for (int entries : {2000, 3, 500, 0, 2000}) {
        QString text = Q("{'data':[");
        for (int i = 0; i < entries; ++i)
            text += Q("{'user':{'id':") + QString::number(i) + Q(",'name':'u") +
                    QString::number(i) + Q("'}},");
        text += Q("], 'total_number':") + QString::number(entries) + Q("}");
        EXPECT_EQ(doc.ParseText(text), 2);
        ASSERT_EQ(doc.GetNodeByPath(Q("data")).ChildCount(), entries);
        EXPECT_EQ(doc.GetTextByPath(Q("total_number")), QString::number(entries));
        for (int i : {0, entries / 2, entries - 1}) {
            // With zero entries the picks are 0, 0 and -1, so every pick is skipped and only the
            // counts are checked.
            if (i < 0 || i >= entries) continue;
            const QString e = Q("data[") + QString::number(i) + Q("].user.");
            EXPECT_EQ(doc.GetTextByPath(e + Q("id")), QString::number(i)) << entries;
            EXPECT_EQ(doc.GetTextByPath(e + Q("name")), Q("u") + QString::number(i)) << entries;
        }
    }
}

// Every top-level container adds its members to the root; many small ones must not make
// the parse quadratic (this many once took minutes).
TEST(Json, ManyTopLevelContainersGatherInOrder) {
    const int count = 100000;
    QString text;
    for (int i = 0; i < count; ++i)
        text += Q("{'k':") + QString::number(i) + Q("} ");
    rg_VelmarJSONLei doc;
    EXPECT_EQ(doc.ParseText(text), 2);
    ASSERT_EQ(doc.RootNode.ChildCount(), count);
    for (int i : {0, 1, count / 2, count - 1}) {
        // A member's printed text is its value, and its parent is the root, not the object it came
        // from.
        EXPECT_EQ(doc.RootNode.Child(i).NodeToText(), QString::number(i));
        EXPECT_EQ(doc.RootNode.Child(i).ParentNode, intptr_t(&doc.RootNode));
    }
    // ->99999 reaches the last of the 100000 repeated "k" keys, since repeats count from zero.
    EXPECT_EQ(doc.GetTextByPath(Q("k->99999")), Q("99999"));
}

// A node taken out of a parsed tree, by move or by assignment, is a tree of its own.
TEST(Json, NodesTakenOutOfTheTreeStandAlone) {
    auto doc = std::make_unique<rg_VelmarJSONLei>();
    doc->ParseText(Q("{'a':{'b':[1,'two',{'c':'d'}]}, 'e':'f'}"));
    // The root is moved out of the document. Its subtree must then point at the new node and keep
    // its texts after the document reparses and is destroyed.
    rg_VelmarJSONJieDian moved(std::move(doc->RootNode));
    rg_VelmarJSONJieDian assigned;
    // Move-assigning a node found in the tree takes its subtree too, with parent links pointing at
    // the node that received it.
    assigned = std::move(const_cast<rg_VelmarJSONJieDian&>(doc->GetNodeByPath(Q("a.b"))));
    doc->ParseText(Q("[9,9,9]"));
    doc.reset();
    EXPECT_EQ(moved.NodeToText(), Q("{'a':{'b':[1, 'two', {'c':'d'}]}, 'e':'f'}"));
    EXPECT_EQ(moved.RawKey(), Q("JSON"));
    EXPECT_EQ(moved.Child(0).ParentNode, intptr_t(&moved));
    EXPECT_EQ(assigned.NodeToText(), Q("[1, 'two', {'c':'d'}]"));
    EXPECT_EQ(assigned.Child(2).Child(0).RawValue(), Q("'d'"));
    EXPECT_EQ(assigned.Child(2).ParentNode, intptr_t(&assigned));

    // A node given one of its own members keeps that member's contents whole.
    assigned = assigned.Child(2);
    EXPECT_EQ(assigned.NodeToText(), Q("{'c':'d'}"));
    // Moving a node's own child into that node keeps the child's key and its value.
    assigned = std::move(const_cast<rg_VelmarJSONJieDian&>(assigned.Child(0)));
    EXPECT_EQ(assigned.RawKey(), Q("'c'"));
    EXPECT_EQ(assigned.NodeToText(), Q("d"));
}

// Texts too long for node positions give each node texts of its own; every result is the
// same. The limit is lowered so small texts take that way.
TEST(Json, LongTextsGiveTheSameResults) {
    const char* texts[] = {
        "{'a': 1, 'b': 'x', 'c': [1, 2], 'd': {'e': true, 'f': null}}",
        "{a: 1, 'b': 'x y', c: }",
        "junk {'a':1} more {'b':2}",
        "{''}",
        "{'data':[{'user':{'name':'N','id':123}}],'total_number':35}",
    };
    for (const char* t : texts) {
        rg_VelmarJSONLei normal;
        normal.ParseText(Q(t));
        // Lowering the position limit to 4 forces even small texts onto the path where nodes keep
        // texts of their own. Setting it back to 0 right after the parse keeps later parses on the
        // usual path.
        rg_VelmarJSON_package::SetJsonPositionLimitForTest(4);
        rg_VelmarJSONLei wide;
        wide.ParseText(Q(t));
        rg_VelmarJSON_package::SetJsonPositionLimitForTest(0);
        EXPECT_EQ(wide.GetTextByPath(QString()), normal.GetTextByPath(QString())) << t;
        ASSERT_EQ(wide.RootNode.ChildCount(), normal.RootNode.ChildCount()) << t;
        for (int i = 0; i < normal.RootNode.ChildCount(); ++i) {
            EXPECT_EQ(wide.RootNode.Child(i).RawKey(), normal.RootNode.Child(i).RawKey()) << t;
            EXPECT_EQ(wide.RootNode.Child(i).RawValue(), normal.RootNode.Child(i).RawValue()) << t;
        }
        // The copy is taken before wide parses something else, so it must not depend on wide's
        // storage.
        rg_VelmarJSONLei copy(wide);
        wide.ParseText(Q("{}"));
        EXPECT_EQ(copy.GetTextByPath(QString()), normal.GetTextByPath(QString())) << t;
    }
    rg_VelmarJSONLei doc;
    // The nested case is parsed with the lowered limit too, and its deep path must still resolve.
    rg_VelmarJSON_package::SetJsonPositionLimitForTest(4);
    doc.ParseText(Q("{'data':[{'user':{'name':'N','id':123}}]}"));
    rg_VelmarJSON_package::SetJsonPositionLimitForTest(0);
    EXPECT_EQ(doc.GetTextByPath(Q("data[0].user.name")), Q("N"));
}

TEST(Json, DepthCapKeepsShallowMembers) {
    // A thousand nested arrays sit between two ordinary members. The shallow members must still be
    // found, and "deep" must still be an array.
    QString deep = Q("{'ok':1, 'deep':");
    for (int i = 0; i < 1000; ++i)
        deep += Q("[");
    deep += Q("'x'");
    for (int i = 0; i < 1000; ++i)
        deep += Q("]");
    deep += Q(", 'after':2}");
    rg_VelmarJSONLei doc;
    doc.ParseText(deep);
    EXPECT_EQ(doc.GetTextByPath(Q("ok")), Q("1"));
    EXPECT_EQ(doc.GetTextByPath(Q("after")), Q("2"));
    EXPECT_EQ(doc.GetNodeByPath(Q("deep")).NodeType, 3);
}

// Values read off the sample reply by hand. The comment keeps its escapes as written.
#define DOGE                                                                                       \
    "<img alt=\\\"[doge]\\\" title=\\\"[doge]\\\" "                                                \
    "src=\\\"https://face.t.sinajs.cn/t4/appstyle/expression/ext/normal/a1/"                       \
    "2018new_doge02_org.png\\\" />"
TEST(Json, RealCommentReply) {
    // The sample is a real comment reply with three entries. Its values were read off by hand.
    const QByteArray bytes = testsupport::ReadSample(QStringLiteral("buildComments-1.json"));
    ASSERT_FALSE(bytes.isEmpty());
    rg_VelmarJSONLei doc;
    EXPECT_EQ(doc.ParseText(QString::fromUtf8(bytes)), 2);
    EXPECT_EQ(doc.GetNodeByPath(Q("data")).ChildCount(), 3);
    EXPECT_EQ(doc.GetTextByPath(Q("total_number")), Q("5284"));
    EXPECT_EQ(doc.GetTextByPath(Q("max_id")), Q("140250923420450"));

    struct Entry {
        const char* screenName;
        const char* id;
        const char* text;
        const char* createdAt;
        const char* profileUrl;
    } expected[] = {
        {"笙兮97906", "7699018096", "才本科吗", "Fri Jun 14 20:19:51 +0800 2024", "/u/7699018096"},
        {"洋葱圈有吗", "7590079887", "秒杀太多我们伪本科玩家了长的也好看🥹",
         "Fri Jun 14 21:48:20 +0800 2024", "/u/7590079887"},
        {"云浮尚好", "5274969523", "你是觉得全球数学本科只有11个人？" DOGE DOGE DOGE,
         "Fri Jun 14 22:36:58 +0800 2024", "/u/5274969523"},
    };
    for (int j = 0; j < 3; ++j) {
        const QString e = Q("data[") + QString::number(j) + Q("].");
        const Entry& x = expected[j];
        // The entries carry "screen_name" and no "name", so that path misses and gives empty text.
        EXPECT_EQ(doc.GetTextByPath(e + Q("user.name")), QString()) << j;
        EXPECT_EQ(doc.GetTextByPath(e + Q("user.screen_name")), Q(x.screenName)) << j;
        EXPECT_EQ(doc.GetTextByPath(e + Q("user.id")), Q(x.id)) << j;
        // The text field keeps its escaped quotes as written, as the DOGE macro spells them.
        EXPECT_EQ(doc.GetTextByPath(e + Q("text")), Q(x.text)) << j;
        EXPECT_EQ(doc.GetTextByPath(e + Q("created_at")), Q(x.createdAt)) << j;
        EXPECT_EQ(doc.GetTextByPath(e + Q("user.profile_url")), Q(x.profileUrl)) << j;
    }
    // text_raw keeps the short bracketed forms where text holds the image markup.
    EXPECT_EQ(doc.GetTextByPath(Q("data[2].text_raw")),
              Q("你是觉得全球数学本科只有11个人？[doge][doge][doge]"));
}

TEST(Json, RealStatusReply) {
    rg_VelmarJSONLei doc;
    doc.ParseText(
        QString::fromUtf8(testsupport::ReadSample(QStringLiteral("statuses-show-1.json"))));
    // The long id comes back as the digits written, not as a converted number.
    EXPECT_EQ(doc.GetTextByPath(Q("id")), Q("5096875784406098"));
}

} // namespace
