#pragma once
#include <functional>

// PumpPendingMessages: dispatch the calling thread's pending UI events. A no-op until the
// GUI layer installs the real pump, off the UI thread, and once the program is quitting.
void PumpPendingMessages();
void SetPumpHook(std::function<void()> pump);
// Marks the UI thread (the thread that installs the pump); other threads never pump.
bool IsUiThread();
bool IsQuitting();
void SetQuitting(bool quitting);
