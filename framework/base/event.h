#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Receivers of events hold an EventReceiver; bindings keep only a weak reference to it, so
// an event raised while (or after) its receiver is being destroyed is dropped. A receiver
// taken out of service first waits for its handlers running on other threads to return.
namespace event_detail {
struct ReceiverState {
    std::mutex lock;
    std::condition_variable idle;
    bool destroying = false;
    std::vector<std::thread::id> running; // one entry per handler call now under way
};

// Marks one handler call as running for its receiver, from entry to return.
class HandlerScope {
public:
    explicit HandlerScope(std::shared_ptr<ReceiverState> state) : state_(std::move(state)) {}
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
    ~HandlerScope() {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        auto& r = state_->running;
        r.erase(std::find(r.begin(), r.end(), std::this_thread::get_id()));
        state_->idle.notify_all();
    }

private:
    std::shared_ptr<ReceiverState> state_;
};
} // namespace event_detail

class CEventReceiverRef {
public:
    CEventReceiverRef() = default;
    // No receiver given: always alive. A receiver given and gone or going: dead.
    bool IsAlive() const {
        if (!set_) return true;
        const auto state = state_.lock();
        if (!state) return false;
        std::lock_guard guard(state->lock);
        return !state->destroying;
    }
    // Enters a handler call: false when the receiver is gone or being destroyed; else the
    // scope keeps the call counted until it ends.
    bool Enter(std::optional<event_detail::HandlerScope>& scope) const {
        if (!set_) return true;
        auto state = state_.lock();
        if (!state) return false;
        {
            std::lock_guard guard(state->lock);
            if (state->destroying) return false;
            state->running.push_back(std::this_thread::get_id());
        }
        scope.emplace(std::move(state));
        return true;
    }

private:
    friend class EventReceiver;
    explicit CEventReceiverRef(std::weak_ptr<event_detail::ReceiverState> state)
        : state_(std::move(state)), set_(true) {}
    std::weak_ptr<event_detail::ReceiverState> state_;
    bool set_ = false;
};

class EventReceiver {
public:
    EventReceiver() = default;
    EventReceiver(const EventReceiver&) : EventReceiver() {} // copies are new receivers
    EventReceiver& operator=(const EventReceiver&) { return *this; }
    ~EventReceiver() { MarkDestroying(); }
    CEventReceiverRef ReceiverRef() const { return CEventReceiverRef(state_); }
    // Called first thing in the owner's destructor: events stop reaching it from here on,
    // and handlers already running on other threads are waited for. A handler on this
    // thread (one that destroys its own receiver) is not waited for: it is below us.
    void MarkDestroying() {
        if (!state_) return;
        {
            std::unique_lock guard(state_->lock);
            state_->destroying = true;
            const std::thread::id me = std::this_thread::get_id();
            state_->idle.wait(guard, [&] {
                return std::all_of(state_->running.begin(), state_->running.end(),
                                   [&](std::thread::id t) { return t == me; });
            });
        }
        state_.reset();
    }

private:
    std::shared_ptr<event_detail::ReceiverState> state_ =
        std::make_shared<event_detail::ReceiverState>();
};

// One event of a component: the handler, the weakly held receiver and an extra integer.
// Raise returns the handler's result (1 vetoes where the event allows a veto), 0 when
// nothing is bound or the receiver is gone.
template <class... Args> class EventBinding {
public:
    using Handler = std::function<int(Args...)>;

    void Bind(Handler handler, CEventReceiverRef receiver = {}, intptr_t extra = 0) {
        handler_ = std::move(handler);
        receiver_ = std::move(receiver);
        extra_ = extra;
    }
    void Unbind() { Bind(nullptr); }
    bool IsBound() const { return bool(handler_) && receiver_.IsAlive(); }
    intptr_t Extra() const { return extra_; }

    int Raise(Args... args) const {
        if (!handler_) return 0;
        // A handler may rebind or unbind this event while it runs.
        Handler h = handler_;
        const CEventReceiverRef receiver = receiver_;
        std::optional<event_detail::HandlerScope> scope;
        if (!receiver.Enter(scope)) return 0;
        return h(args...);
    }

private:
    Handler handler_;
    CEventReceiverRef receiver_;
    intptr_t extra_ = 0;
};
