#include "app/cli/cli_interrupt.h"

#include <atomic>
#include <csignal>

namespace selvane::cli {

namespace {

// Lock-free, so the handler may touch them.
std::atomic<int> interrupts{0};
std::atomic<bool> graceful{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int sig) {
    if (interrupts.fetch_add(1) == 0) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void cli_catch_interrupts() {
    interrupts = 0;
    graceful = false;
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

void cli_release_interrupts() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    interrupts = 0;
    graceful = false;
}

bool cli_interrupted() {
    return interrupts.load() > 0 && !graceful.load();
}

bool cli_stop_requested() {
    return interrupts.load() > 0;
}

void cli_stop_gracefully(bool on) {
    graceful = on;
}

} // namespace selvane::cli
