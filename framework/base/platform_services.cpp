/*
 * Keeps the installed desktop services, a queue of canned message box answers and an observer, all
 * under one mutex. ShowMessageBox tells the observer first, then uses a queued answer if any, and
 * only otherwise asks the services, so tests see every box, queued or not.
 */
#include "framework/base/platform_services.h"

#include <deque>
#include <mutex>

namespace {
std::mutex g_mutex;
std::unique_ptr<PlatformServices> g_services;
std::deque<int> g_answers;
std::function<void(const ShownMessageBox&)> g_observer;

int DefaultAnswer(int type) {
    // Only the low four bits pick the buttons, so icon and modal flags drop out: YesNo |
    // IconQuestion = 0x24 gives 0x4 and IdYes.
    switch (type & 0xF) {
    case mb::YesNo:
    case mb::YesNoCancel:
        return mb::IdYes;
    default:
        return mb::IdOk;
    }
}
} // namespace

int PlatformServices::MessageBox(const QString& text, const QString& title, int type, void*, bool) {
    // Headless: answer as if the default button was pressed.
    return DefaultAnswer(type);
}

PlatformServices& Platform() {
    std::lock_guard lock(g_mutex);
    if (!g_services) g_services = std::make_unique<PlatformServices>();
    return *g_services;
}

std::unique_ptr<PlatformServices> SetPlatformServices(std::unique_ptr<PlatformServices> s) {
    std::lock_guard lock(g_mutex);
    // A null argument makes the next Platform() call build a fresh default.
    std::swap(g_services, s);
    return s;
}

void PushNextMessageBoxAnswer(int answer) {
    std::lock_guard lock(g_mutex);
    g_answers.push_back(answer);
}

bool TakeNextMessageBoxAnswer(int& answer) {
    std::lock_guard lock(g_mutex);
    if (g_answers.empty()) return false;
    answer = g_answers.front();
    g_answers.pop_front();
    return true;
}

void ClearNextMessageBoxAnswers() {
    std::lock_guard lock(g_mutex);
    g_answers.clear();
}

void SetMessageBoxObserver(std::function<void(const ShownMessageBox&)> observer) {
    std::lock_guard lock(g_mutex);
    g_observer = std::move(observer);
}

void NotifyMessageBoxShown(const ShownMessageBox& box) {
    std::function<void(const ShownMessageBox&)> obs;
    {
        std::lock_guard lock(g_mutex);
        obs = g_observer;
    }
    // Called outside the lock, so an observer may queue answers or replace itself without
    // deadlocking on the mutex.
    if (obs) obs(box);
}

int ShowMessageBox(const QString& text, const QString& title, int type, void* owner, bool noOwner) {
    NotifyMessageBoxShown({text, title, type});
    int answer = 0;
    if (TakeNextMessageBoxAnswer(answer)) return answer;
    return Platform().MessageBox(text, title, type, owner, noOwner);
}
