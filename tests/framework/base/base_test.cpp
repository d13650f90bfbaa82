/*
 * Tests the framework base layer. It covers the 31-bit ByteBufferHash, the recursive mutex whose
 * copies share one lock, the replaceable tick clock, and per-thread random state with its seeding
 * rules. It also covers CObjectStream round trips and short reads, the message box hook, the
 * program folder override, the framework trim and split helpers, and dynamic library loading. Last
 * come EventBinding and EventReceiver, whose destruction waits for a handler running on another
 * thread. The tests that install the clock or message box hooks set them back to null before
 * ending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/dynlib.h"
#include "framework/base/hash.h"
#include "framework/base/mutex.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "framework/base/random.h"
#include "framework/base/stream.h"
#include "framework/base/text.h"
#include "support/temp_dir.h"

TEST(ByteBufferHash, FollowsTheWordThenByteRule) {
    EXPECT_EQ(ByteBufferHash(QByteArray()), 0u);
    // "a": h = 1, then 1*5 + 0x61 = 0x66.
    EXPECT_EQ(ByteBufferHash(QByteArray("a")), 0x66u);
    // "abcd" is one little-endian word: 4*5 + 0x64636261.
    EXPECT_EQ(ByteBufferHash(QByteArray("abcd")), (4u * 5u + 0x64636261u) & 0x7FFFFFFFu);
    // "abcde": the word, then the last byte.
    uint32_t h = (4u * 0 + 5u) * 5u + 0x64636261u;
    // The seed is the byte count, 5, so the word step gave 5*5 plus the word. The last byte folds
    // in the same way, as h*5 + byte, before the 31-bit mask.
    h = h * 5u + 0x65u;
    EXPECT_EQ(ByteBufferHash(QByteArray("abcde")), h & 0x7FFFFFFFu);
    // The top bit never survives.
    QByteArray big(1000, char(0xFF));
    EXPECT_EQ(ByteBufferHash(big) & 0x80000000u, 0u);
}

TEST(Mutex, IsRecursiveAndCopiesShare) {
    rg_HuChiSuoLei a;
    a.Lock();
    // a is now held twice, so the one Unlock below leaves it held.
    EXPECT_TRUE(a.TryLock()); // the holder may lock again
    a.Unlock();
    rg_HuChiSuoLei copy = a;
    EXPECT_TRUE(copy.SharesWith(a));
    bool otherGot = true;
    // The copy shares the lock this thread holds, so a TryLock from another thread fails.
    std::thread([&] { otherGot = copy.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    // The second Unlock balances the Lock and the TryLock, releasing the lock.
    a.Unlock();
    EXPECT_FALSE(rg_HuChiSuoLei().SharesWith(a));
}

TEST(Clock, HookReplacesTheTickSource) {
    SetTickClockHook([] { return uint64_t(12345); });
    EXPECT_EQ(GetTickCount64(), 12345u);
    SetTickClockHook(nullptr);
    uint64_t a = GetTickCount64();
    // Without a hook the real clock runs and does not go backwards between calls.
    EXPECT_GE(GetTickCount64(), a);
}

TEST(Random, StateIsPerThread) {
    RandomSeed(1);
    int first = RandomNext();
    EXPECT_EQ(first, 41); // the classic sequence from seed 1
    int other = -1;
    std::thread([&] {
        RandomSeed(1);
        other = RandomNext();
        // RandomSeed fixes the sequence without setting the seeded flag in that thread.
        EXPECT_FALSE(RandomSeeded());
    }).join();
    EXPECT_EQ(other, 41);
    // The other thread's seeding left this thread's state alone, which goes on to its second
    // value.
    EXPECT_EQ(RandomNext(), 18467);
}

TEST(Random, UnseededThreadStartsFromTheClock) {
    // Two runs of the program differ in their tick count, and so in their picks.
    const auto firstPick = [](uint64_t ticks) {
        // The hook fixes the tick count that a fresh, unseeded thread uses as its seed on its
        // first RandomNext.
        SetTickClockHook([ticks] { return ticks; });
        int pick = -1;
        bool seeded = false;
        std::thread([&] {
            pick = RandomNext();
            seeded = RandomSeeded();
        }).join();
        return std::pair{pick, seeded};
    };
    const auto [a, aSeeded] = firstPick(1000);
    const auto [b, bSeeded] = firstPick(987654);
    SetTickClockHook(nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(aSeeded && bSeeded);
    int expected = -1; // the sequence of the tick count as seed
    std::thread([&] {
        RandomSeed(1000);
        expected = RandomNext();
    }).join();
    // The first pick equals RandomSeed(1000) followed by RandomNext, so the tick count itself is
    // the seed.
    EXPECT_EQ(a, expected);
}

TEST(Random, SeedRandomFromClockMarksSeeded) {
    // RandomSeeded returns a writable reference to the calling thread's flag.
    RandomSeeded() = false;
    SeedRandomFromClock();
    EXPECT_TRUE(RandomSeeded());
}

TEST(ObjectStream, RoundTripsAndShortReadSetsMinusThree) {
    CObjectStream out;
    out.WriteAll(int32_t(-7), double(2.5), QStringLiteral("中文abc"), QByteArray("xy"));
    CObjectStream in(out.Bytes());
    int32_t i = 0;
    double d = 0;
    QString s;
    QByteArray b;
    in.ReadAll(i, d, s, b);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s, QStringLiteral("中文abc"));
    EXPECT_EQ(b, QByteArray("xy"));

    // Dropping the last byte shortens the final byte array, so ReadAll ends with status -3.
    CObjectStream cut(out.Bytes().left(out.Bytes().size() - 1));
    cut.ReadAll(i, d, s, b);
    EXPECT_EQ(cut.Status(), -3);
    // A text length beyond the data is a short read, not a huge allocation.
    CObjectStream lying(QByteArray("\xff\xff\xff\x7f", 4));
    // The four bytes are taken as a text length with no text after them, so the read stops with -3
    // and leaves s empty.
    lying.Read(s);
    EXPECT_EQ(lying.Status(), -3);
    EXPECT_TRUE(s.isEmpty());
}

TEST(PlatformServicesHook, NextAnswerIsTakenBeforeAsking) {
    ShownMessageBox seen;
    SetMessageBoxObserver([&](const ShownMessageBox& b) { seen = b; });
    // The queued answer is used by the next ShowMessageBox in place of the default, and the
    // observer still receives the text and title.
    PushNextMessageBoxAnswer(mb::IdNo);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("q?"), QStringLiteral("信息:"), mb::YesNoCancel),
              mb::IdNo);
    EXPECT_EQ(seen.text, QStringLiteral("q?"));
    EXPECT_EQ(seen.title, QStringLiteral("信息:"));
    // Without a queued answer the headless default answers the default button.
    EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), QString(), mb::OkCancel), mb::IdOk);
    SetMessageBoxObserver(nullptr);
}

TEST(ProgramFolder, OverrideAndTrailingSlash) {
    testsupport::TempDir dir;
    SetProgramFolderForTesting(dir.Path());
    // An override is returned exactly as given.
    EXPECT_EQ(ProgramFolder(), dir.Path());
    SetProgramFolderForTesting(QString());
    // Clearing the override brings back the real folder, which ends in a slash.
    EXPECT_TRUE(ProgramFolder().endsWith(QLatin1Char('/')));
}

TEST(FrameworkText, TrimKeepsNoBreakSpace) {
    EXPECT_EQ(FrameworkTrim(QStringLiteral("\t\u3000 ab c\r\n ")), QStringLiteral("ab c"));
    EXPECT_EQ(FrameworkTrim(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0"));
    EXPECT_EQ(FrameworkTrim(QStringLiteral(" \u3000 ")), QString());
    // Only ASCII letters are upper-cased, so é stays as it is.
    EXPECT_EQ(AsciiUpper(QStringLiteral("aZé")), QStringLiteral("AZé"));
    EXPECT_EQ(SplitText(QStringLiteral("a\r\n\r\nb"), QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    // Passing true drops the empty pieces that the call above keeps.
    EXPECT_EQ(SplitText(QStringLiteral("a//b/"), QStringLiteral("/"), true),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The split at any of a set of characters, with and without the trim and the dropping of
// empty pieces.
TEST(FrameworkText, SplitAtAnyChar) {
    struct Case {
        const char16_t* text;
        const char16_t* chars;
        bool trim, dropEmpty;
        std::vector<const char16_t*> pieces;
    };
    const Case cases[] = {
        {u"", u",", true, true, {}},
        {u"", u",", false, false, {u""}},
        {u" a , b,,c ", u",", true, true, {u"a", u"b", u"c"}},
        {u" a , b,,c ", u",", true, false, {u"a", u"b", u"", u"c"}},
        {u" a , b,,c ", u",", false, true, {u" a ", u" b", u"c "}},
        {u"a\r\nb\rc\n\nd", u"\r\n", true, true, {u"a", u"b", u"c", u"d"}},
        {u"a:1,b", u":,", false, false, {u"a", u"1", u"b"}},
        {u"\u3000x\u00a0|", u"|", true, true, {u"x\u00a0"}}, // the framework trim keeps U+00A0
        {u" ab ", u"", true, false, {u"ab"}},                // no separator: one piece
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QStringList expected;
        for (const char16_t* piece : c.pieces)
            expected << QString::fromUtf16(piece);
        // Every character of chars is a separator on its own, so "\r\n" splits at both CR and LF.
        EXPECT_EQ(SplitTextAtAnyChar(text, QString::fromUtf16(c.chars), c.trim, c.dropEmpty),
                  expected)
            << text.toStdString();
    }
}

TEST(DynamicLibrary, OpensByNameAndReportsMissing) {
    // The name is that of glibc's C library, so this test expects such a Linux system.
    DynamicLibrary lib(QStringLiteral("libc.so.6"));
    ASSERT_TRUE(lib.IsOpen());
    EXPECT_NE(lib.Symbol("strlen"), nullptr);
    EXPECT_EQ(lib.Symbol("no_such_function_here"), nullptr);
    // A library that cannot be found leaves the object unopened.
    EXPECT_FALSE(DynamicLibrary(QStringLiteral("libno-such-library.so.9")).IsOpen());
}

#include "framework/base/event.h"

TEST(EventBinding, VetoResultAndDestroyedReceiver) {
    EventBinding<int, int> clicked;
    EXPECT_EQ(clicked.Raise(1, 2), 0); // nothing bound
    int seen = 0;
    {
        EventReceiver owner;
        clicked.Bind(
            [&](int a, int b) {
                seen = a + b;
                return 1;
            },
            owner.ReceiverRef(), 7);
        // Raise returns the handler's result, and Extra returns the value given as Bind's third
        // argument.
        EXPECT_EQ(clicked.Raise(2, 3), 1);
        EXPECT_EQ(seen, 5);
        EXPECT_EQ(clicked.Extra(), 7);
        owner.MarkDestroying();
        // Once the receiver is marked destroying, Raise skips the handler and returns 0.
        EXPECT_EQ(clicked.Raise(10, 10), 0);
        EXPECT_EQ(seen, 5);
    }
    // Unbinding from inside the handler is safe.
    EventBinding<> once;
    int calls = 0;
    once.Bind([&] {
        ++calls;
        // The unbinding takes effect for the next Raise, so calls stays 1.
        once.Unbind();
        return 0;
    });
    once.Raise();
    once.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(EventReceiver, TakenOutOfServiceWaitsForAHandlerOnAnotherThread) {
    EventBinding<int> event;
    auto owner = std::make_unique<EventReceiver>();
    std::atomic<bool> entered{false}, destroying{false}, finished{false};
    event.Bind(
        [&](int) {
            entered = true;
            while (!destroying)
                std::this_thread::yield();
            // A long handler: the destroying thread must still be waiting when it ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished = true;
            return 0;
        },
        owner->ReceiverRef());
    std::thread worker([&] { event.Raise(1); });
    while (!entered)
        std::this_thread::yield();
    destroying = true;
    // Called while the worker is inside the handler, MarkDestroying blocks until that handler
    // returns, as finished shows.
    owner->MarkDestroying();
    EXPECT_TRUE(finished) << "the receiver went while its handler still ran";
    worker.join();
    EXPECT_EQ(event.Raise(2), 0);

    // A handler that destroys its own receiver on its own thread does not wait for itself.
    auto self = std::make_unique<EventReceiver>();
    EventBinding<> closing;
    // The handler destroys its own receiver on the raising thread and still returns 1 without
    // waiting on itself. Later raises return 0.
    closing.Bind([&] { return self.reset(), 1; }, self->ReceiverRef());
    EXPECT_EQ(closing.Raise(), 1);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(closing.Raise(), 0);
}
