#pragma once
#include <memory>

// "Was I destroyed while a handler ran?" An object whose event handlers (or pumps) may
// destroy it holds a CAliveGuard member. Before raising such an event it takes a Watch();
// after the event it stops at once, touching nothing of its own, when the watch is Gone().
//
//     const CAliveWatch alive = alive_.Watch();
//     Changed.Raise(*this);
//     if (alive.Gone()) return;
//
// The guard goes with its owner; an owner whose destructor does more work (destroying its
// windows runs handlers) calls MarkGone() first thing, so they already see it gone. A copy
// of the owner is a new object with a guard of its own. UI thread only: a watch says
// whether the owner is gone, it does not keep it from going.
class CAliveWatch {
public:
    bool Gone() const { return token_.expired(); }

private:
    friend class CAliveGuard;
    explicit CAliveWatch(std::weak_ptr<int> token) : token_(std::move(token)) {}
    std::weak_ptr<int> token_;
};

class CAliveGuard {
public:
    CAliveGuard() = default;
    CAliveGuard(const CAliveGuard&) : CAliveGuard() {}
    CAliveGuard& operator=(const CAliveGuard&) { return *this; }

    CAliveWatch Watch() const { return CAliveWatch(token_); }
    // Every watch taken so far, and every one taken from now on, reads Gone().
    void MarkGone() { token_.reset(); }
    bool IsGone() const { return !token_; }

private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
