#include "app/publish/line_feed.h"

#include "diag/report.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace selvane {

namespace {

// A pipe takes this much at once without blocking when poll says it can.
constexpr size_t CHUNK = 4096;
constexpr int POLL_MS = 100;
constexpr auto STOP_WAIT = std::chrono::seconds(3);

} // namespace

LineFeed::LineFeed(int fd, std::string what, size_t queue_max)
    : fd_(fd), what_(std::move(what)), queue_max_(queue_max) {
    thread_ = std::thread([this] { run(); });
}

LineFeed::~LineFeed() {
    stop();
}

void LineFeed::write(std::string line) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (queue_.size() >= queue_max_) {
        queue_.pop_front();
        ++dropped_;
    }
    queue_.push_back(std::move(line));
    changed_.notify_all();
}

bool LineFeed::given_up() {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() > give_up_;
}

// While running, a reader that takes nothing only makes the lines wait (and
// the oldest drop); once stopping, it is given a few seconds.
bool LineFeed::write_out(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        pollfd p = {fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, POLL_MS);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) {
            if (given_up()) return false;
            continue;
        }
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        const ssize_t n = ::write(fd_, text.data() + done, std::min(CHUNK, text.size() - done));
        if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (n > 0) done += static_cast<size_t>(n);
    }
    return true;
}

void LineFeed::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        // Whole lines, as many as one write takes; a longer line goes alone.
        std::string text = std::move(queue_.front());
        queue_.pop_front();
        while (!queue_.empty() && text.size() + queue_.front().size() <= CHUNK) {
            text += queue_.front();
            queue_.pop_front();
        }
        const uint64_t dropped = dropped_;
        dropped_ = 0;
        lock.unlock();
        if (dropped > 0)
            err_report(ERR_WARNING, "%s: %llu lines dropped while the reader did not take them",
                       what_.c_str(), static_cast<unsigned long long>(dropped));
        const bool written = write_out(text);
        lock.lock();
        if (!written) {
            queue_.clear(); // the reader is gone, or the end came first
            return;
        }
    }
}

void LineFeed::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        give_up_ = std::chrono::steady_clock::now() + STOP_WAIT;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

} // namespace selvane
