#pragma once
#include <memory>
#include <mutex>

// rg_HuChiSuoLei: the framework's mutex object. Recursive (the holder may lock again);
// copies share one lock with their source, each new object makes its own.
class rg_HuChiSuoLei {
public:
    rg_HuChiSuoLei() : m_(std::make_shared<std::recursive_mutex>()) {}
    void Lock() const { m_->lock(); }
    void Unlock() const { m_->unlock(); }
    bool TryLock() const { return m_->try_lock(); }
    // Lockable, so std::lock_guard / std::unique_lock work on it.
    void lock() const { Lock(); }
    void unlock() const { Unlock(); }
    bool try_lock() const { return TryLock(); }
    bool SharesWith(const rg_HuChiSuoLei& other) const { return m_ == other.m_; }

private:
    std::shared_ptr<std::recursive_mutex> m_;
};
