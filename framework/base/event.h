#pragma once
#include <cstdint>
#include <functional>
#include <memory>

// Receivers of events hold an EventReceiver; bindings keep only a weak reference to it, so
// an event raised while (or after) its receiver is being destroyed is dropped.
class CEventReceiverRef {
public:
    CEventReceiverRef() = default;
    explicit CEventReceiverRef(std::weak_ptr<void> token) : token_(std::move(token)), set_(true) {}
    // No receiver given: always alive. A receiver given and gone: dead.
    bool IsAlive() const { return !set_ || !token_.expired(); }

private:
    std::weak_ptr<void> token_;
    bool set_ = false;
};

class EventReceiver {
public:
    EventReceiver() = default;
    EventReceiver(const EventReceiver&) : EventReceiver() {} // copies are new receivers
    EventReceiver& operator=(const EventReceiver&) { return *this; }
    ~EventReceiver() = default;
    CEventReceiverRef ReceiverRef() const { return CEventReceiverRef(token_); }
    // Called first thing in the owner's destructor: events stop reaching it from here on.
    void MarkDestroying() { token_.reset(); }

private:
    std::shared_ptr<void> token_ = std::make_shared<int>(0);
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
        if (!IsBound()) return 0;
        Handler h = handler_; // a handler may rebind or unbind this event while it runs
        return h(args...);
    }

private:
    Handler handler_;
    CEventReceiverRef receiver_;
    intptr_t extra_ = 0;
};
