/*
 * Sets the process to ignore SIGXFSZ, so oversized writes return errors instead.
 */
#include "framework/base/process_setup.h"

#include <csignal>

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
