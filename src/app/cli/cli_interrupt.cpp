#include "app/cli/cli_interrupt.h"

#include <atomic>
#include <csignal>

namespace selvane::cli {

namespace {

// Lock-free, so the handler may touch it.
std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_interrupt(int) {
    if (interrupts.fetch_add(1) == 0) return;
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

} // namespace

void cli_catch_interrupts() {
    interrupts = 0;
    std::signal(SIGINT, on_interrupt);
}

void cli_release_interrupts() {
    std::signal(SIGINT, SIG_DFL);
    interrupts = 0;
}

bool cli_interrupted() {
    return interrupts.load() > 0;
}

} // namespace selvane::cli
