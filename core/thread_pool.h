#pragma once
// A pool of worker threads that take tasks (a number, two integers, three texts) in
// arrival order and raise RunTask for each on the worker thread; a claim guard that lets
// one owner at a time hold a piece of work; and a plain locked queue.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "framework/base/event.h"
#include "framework/base/mutex.h"

// The one lock shared by every pool: task lists and counts.
rg_HuChiSuoLei& PoolLock();

// rg_VelmarXianChengChiLei: thread pool.
class rg_VelmarXianChengChiLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarXianChengChiLei";

    // Read and written under PoolLock().
    int32_t TargetThreads = 0;
    int32_t LiveThreads = 0;
    QList<intptr_t> ExtraList;
    QList<int> TaskNumbers, TaskInts1, TaskInts2;
    QStringList TaskTexts1, TaskTexts2, TaskTexts3;
    int32_t BusyWorkers = 0;

    // (task number, integer, integer, text, text, text), raised on a worker thread; the
    // handler synchronises what it touches.
    EventBinding<int, int, int, QString, QString, QString> RunTask;

    rg_VelmarXianChengChiLei() = default;
    // Lets every worker finish its current task and waits for all of them, so no worker
    // outlives the pool.
    ~rg_VelmarXianChengChiLei();
    rg_VelmarXianChengChiLei(const rg_VelmarXianChengChiLei&) = delete;
    rg_VelmarXianChengChiLei& operator=(const rg_VelmarXianChengChiLei&) = delete;

    // Appends a task; the two integers are stored as 0.
    void SubmitTask(int number, int, int, const QString& text1, const QString& text2,
                    const QString& text3);
    // Sets the wanted number of workers and starts workers up to it; surplus workers end
    // themselves between tasks.
    void SetThreadCount(int n);
    // The body of every worker thread.
    int WorkerMain();
    // Snapshot of the counts under the lock.
    int32_t LiveThreadCount() const;
    int32_t PendingTaskCount() const;

private:
    std::vector<std::thread> threads_;
};

// rg_VelmarDuiLieWeiYiLei: claim guard (one owner of a piece of work at a time).
class rg_VelmarDuiLieWeiYiLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarDuiLieWeiYiLei";

    rg_HuChiSuoLei GuardLock; // copies share it
    int32_t Claimed = 0;
    int32_t Pending = 0;

    // 1 when the caller now owns the work; 0 when someone else does (Pending is then set).
    int TryClaim();
    // The owner's end of a round, in one locked step: when a claim was refused meanwhile,
    // clears Pending and returns 1 (run the work again); otherwise releases the claim and
    // returns 0.
    int ReleaseOrRerun();
};

// rg_VelmarDuiLieLei: queue (a locked list of objects with one event).
class rg_VelmarDuiLieLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarDuiLieLei";

    std::vector<std::shared_ptr<void>> Items;
    int32_t QueueValue = 0;
    rg_HuChiSuoLei QueueLock;
    EventBinding<rg_VelmarDuiLieLei*> Event;
};
