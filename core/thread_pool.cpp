/*
 * Runs a worker pool and a claim guard. Each task is one entry in each of six parallel lists,
 * appended and taken from the front together under PoolLock, so the lists stay equal in length.
 * Workers compare the live count with the target between tasks and leave when above it; the
 * destructor sets the target to 0 and joins them.
 */
#include "core/thread_pool.h"

#include <mutex>

#include "framework/base/clock.h"
#include "framework/base/pump.h"
#include "framework/base/random.h"

// One function-local lock serves every pool, so two pools never change their task lists at once;
// it is recursive, so a holder may take it again.
rg_HuChiSuoLei& PoolLock() {
    static rg_HuChiSuoLei lock;
    return lock;
}

rg_VelmarXianChengChiLei::~rg_VelmarXianChengChiLei() {
    {
        std::lock_guard guard(PoolLock());
        TargetThreads = 0;
    }
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    RunTask.Unbind();
}

void rg_VelmarXianChengChiLei::SubmitTask(int number, int, int, const QString& text1,
                                          const QString& text2, const QString& text3) {
    std::lock_guard guard(PoolLock());
    TaskNumbers.append(number);
    TaskInts1.append(0);
    TaskInts2.append(0);
    TaskTexts1.append(text1);
    TaskTexts2.append(text2);
    TaskTexts3.append(text3);
}

void rg_VelmarXianChengChiLei::SetThreadCount(int n) {
    std::lock_guard guard(PoolLock());
    TargetThreads = n;
    while (LiveThreads < TargetThreads) {
        ++LiveThreads;
        threads_.emplace_back([this] { WorkerMain(); });
    }
}

int rg_VelmarXianChengChiLei::WorkerMain() {
    SeedRandomFromClock();
    PumpPendingMessages();
    PoolLock().Lock();
    // Surplus workers leave one by one: with 3 live and a target of 1, the first to check sees 3 >
    // 1 and lowers the count to 2, the next sees 2 > 1 and lowers it to 1, and the last stays.
    while (LiveThreads <= TargetThreads) {
        if (TaskNumbers.isEmpty()) {
            PoolLock().Unlock();
            SleepMs(10);
        } else {
            const int number = TaskNumbers.takeFirst();
            const int int1 = TaskInts1.takeFirst();
            const int int2 = TaskInts2.takeFirst();
            const QString t1 = TaskTexts1.takeFirst();
            const QString t2 = TaskTexts2.takeFirst();
            const QString t3 = TaskTexts3.takeFirst();
            ++BusyWorkers;
            // Unlocked while the handler runs, so other workers take tasks meanwhile and
            // BusyWorkers counts the tasks in flight.
            PoolLock().Unlock();
            RunTask.Raise(number, int1, int2, t1, t2, t3);
            PoolLock().Lock();
            --BusyWorkers;
            PoolLock().Unlock();
        }
        PumpPendingMessages();
        PoolLock().Lock();
    }
    --LiveThreads;
    PoolLock().Unlock();
    return 0;
}

int32_t rg_VelmarXianChengChiLei::LiveThreadCount() const {
    std::lock_guard guard(PoolLock());
    return LiveThreads;
}

int32_t rg_VelmarXianChengChiLei::PendingTaskCount() const {
    std::lock_guard guard(PoolLock());
    return int32_t(TaskNumbers.size());
}

int rg_VelmarDuiLieWeiYiLei::TryClaim() {
    std::lock_guard guard(GuardLock);
    // A further refusal only sets Pending again, so any number of refused claims yields one rerun.
    if (Claimed == 1) {
        Pending = 1;
        return 0;
    }
    Claimed = 1;
    return 1;
}

int rg_VelmarDuiLieWeiYiLei::ReleaseOrRerun() {
    std::lock_guard guard(GuardLock);
    if (Pending) {
        Pending = 0;
        return 1;
    }
    Claimed = 0;
    return 0;
}
