/*
 * Tests the worker pool rg_VelmarXianChengChiLei and the claim guard rg_VelmarDuiLieWeiYiLei.
 * SubmitTask queues a task, SetThreadCount starts or ends workers, and each worker hands a queued
 * task to the handler bound to RunTask. The pool tests check the values that arrive, that each
 * task runs once with no more handlers at a time than workers set, that workers stop and restart,
 * and that destruction joins them. The guard tests check that a refused claim is remembered and
 * answered by one more round.
 */
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/thread_pool.h"
#include "support/wait_until.h"

using testsupport::WaitUntil;

TEST(ThreadPool, TaskValuesReachTheHandler) {
    rg_VelmarXianChengChiLei pool;
    std::mutex m;
    std::vector<QStringList> seen;
    pool.RunTask.Bind([&](int n, int a, int b, QString t1, QString t2, QString t3) {
        std::lock_guard g(m);
        seen.push_back({QString::number(n), QString::number(a), QString::number(b), t1, t2, t3});
        return 0;
    });
    // The task is queued before any worker exists and runs only once SetThreadCount starts one.
    pool.SubmitTask(7, 5, 6, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
    pool.SetThreadCount(1);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard g(m);
        return !seen.empty();
    }));
    std::lock_guard g(m);
    EXPECT_EQ(seen[0], (QStringList{"7", "0", "0", "x", "y", "z"})); // integers stored as 0
}

TEST(ThreadPool, EachTaskRunsOnceAndWorkersEnd) {
    rg_VelmarXianChengChiLei pool;
    std::mutex m;
    std::map<int, int> runs;
    std::atomic<int> running{0}, maxRunning{0};
    pool.RunTask.Bind([&](int n, int, int, QString, QString, QString) {
        const int now = ++running;
        int prev = maxRunning;
        // Raises maxRunning to now unless another thread already stored a larger value, so it ends
        // as the peak count of handlers running at once.
        while (prev < now && !maxRunning.compare_exchange_weak(prev, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            std::lock_guard g(m);
            ++runs[n];
        }
        --running;
        return 0;
    });
    for (int i = 1; i <= 4; ++i)
        pool.SubmitTask(i, 0, 0, {}, {}, {});
    pool.SetThreadCount(4);
    pool.SetThreadCount(4); // no more workers than wanted
    EXPECT_EQ(pool.LiveThreadCount(), 4);
    for (int i = 5; i <= 40; ++i)
        pool.SubmitTask(i, 0, 0, {}, {}, {});
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard g(m);
        return runs.size() == 40;
    }));
    {
        std::lock_guard g(m);
        for (const auto& [n, count] : runs)
            EXPECT_EQ(count, 1) << n;
    }
    // Forty tasks spread over four workers never had more than four handlers running together.
    EXPECT_LE(maxRunning.load(), 4);
    // With zero wanted, the live workers end, which the next WaitUntil waits for.
    pool.SetThreadCount(0);
    EXPECT_TRUE(WaitUntil([&] { return pool.LiveThreadCount() == 0; }));
    // Tasks left while no worker runs wait for the next workers.
    pool.SubmitTask(99, 0, 0, {}, {}, {});
    EXPECT_EQ(pool.PendingTaskCount(), 1);
    pool.SetThreadCount(2);
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard g(m);
        return runs.count(99) == 1;
    }));
}

TEST(ThreadPool, DestructionWaitsForRunningTasks) {
    std::atomic<bool> finished{false};
    std::atomic<bool> started{false};
    {
        rg_VelmarXianChengChiLei pool;
        pool.RunTask.Bind([&](int, int, int, QString, QString, QString) {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished = true;
            return 0;
        });
        pool.SetThreadCount(3);
        pool.SubmitTask(1, 0, 0, {}, {}, {});
        ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    } // joins its workers here
    // The pool's destruction returned only after the 30 ms task had finished.
    EXPECT_TRUE(finished.load());
}

TEST(ClaimGuard, SecondClaimIsRecordedAndRerun) {
    rg_VelmarDuiLieWeiYiLei guard;
    EXPECT_EQ(guard.TryClaim(), 1);
    // A second claim fails while the first is held, and it records one pending request.
    EXPECT_EQ(guard.TryClaim(), 0);
    EXPECT_EQ(guard.Pending, 1);
    EXPECT_EQ(guard.ReleaseOrRerun(), 1); // a refused request: run once more
    // The rerun keeps the claim held and clears the pending count. The next release then drops the
    // claim.
    EXPECT_EQ(guard.Claimed, 1);
    EXPECT_EQ(guard.Pending, 0);
    EXPECT_EQ(guard.ReleaseOrRerun(), 0);
    EXPECT_EQ(guard.Claimed, 0);
    EXPECT_EQ(guard.TryClaim(), 1);
    rg_VelmarDuiLieWeiYiLei copy = guard; // a copy shares the lock
    EXPECT_TRUE(copy.GuardLock.SharesWith(guard.GuardLock));
}

TEST(ClaimGuard, NoRequestIsLostBetweenThreads) {
    rg_VelmarDuiLieWeiYiLei guard;
    std::atomic<int> requests{0}, rounds{0};
    std::atomic<int> lastSeen{0};
    auto request = [&] {
        ++requests;
        // Only the claiming thread runs rounds. Others just count their request and leave it to
        // the holder's rerun.
        if (!guard.TryClaim()) return;
        do {
            lastSeen = requests.load();
            ++rounds;
        } while (guard.ReleaseOrRerun());
    };
    std::vector<std::thread> threads;
    // Four threads of 500 requests each make 2000, the value the last round must have seen.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                request();
        });
    for (auto& t : threads)
        t.join();
    // Every request was either run or seen by a later round.
    EXPECT_EQ(lastSeen.load(), 2000);
    EXPECT_EQ(guard.Claimed, 0);
}

TEST(ThreadPool, JobsOfADestroyedComponentDoNotRunIntoIt) {
    // The pool outlives the component whose jobs it runs, as a shared pool does.
    struct Component {
        EventReceiver receiver;
        std::atomic<bool> whole{true};
        ~Component() {
            receiver.MarkDestroying(); // waits for a job running on a worker
            whole = false;
        }
    };
    rg_VelmarXianChengChiLei pool;
    std::optional<Component> component; // its storage outlives it, so the test can look
    Component* raw = &component.emplace();
    std::atomic<int> calls{0};
    std::atomic<bool> sawBroken{false};
    pool.RunTask.Bind(
        [&](int, int, int, QString, QString, QString) {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // sawBroken would be set if the component's destructor had finished while this job
            // still ran.
            if (!raw->whole) sawBroken = true;
            return 0;
        },
        component->receiver.ReceiverRef());
    pool.SetThreadCount(1);
    pool.SubmitTask(1, 0, 0, {}, {}, {});
    ASSERT_TRUE(WaitUntil([&] { return calls.load() == 1; }));
    // reset runs the destructor, whose MarkDestroying blocks until the running job returns.
    component.reset();
    EXPECT_FALSE(sawBroken.load());
    // Later jobs find the receiver gone and are dropped.
    pool.SubmitTask(2, 0, 0, {}, {}, {});
    ASSERT_TRUE(WaitUntil([&] {
        // TaskNumbers and BusyWorkers are read under PoolLock. An empty queue and zero busy
        // workers mean the second task was taken and finished.
        std::lock_guard guard(PoolLock());
        return pool.TaskNumbers.isEmpty() && pool.BusyWorkers == 0;
    }));
    // The second task never reached the handler.
    EXPECT_EQ(calls.load(), 1);
}
