#include "engine/job_runner.h"

#include "diag/term.h"
#include "engine/engine.h"

#include <algorithm>

namespace selvane {

namespace {

int clamp_percent(double percent) {
    return std::clamp(static_cast<int>(percent + 1e-9), 0, 100);
}

} // namespace

// Every job is an operation of one part: outside any other it is the whole
// bar, inside one it is that operation's next share. A job that ended well
// although the cancel came (it had no checkpoint left) keeps its result;
// the next one of the operation does not start.
int JobRunner::run_job(int cmd, int node) {
    JobOperation own(*this, 1);
    cancelled_ = cancelled_ || cancel_asked();
    if (cancelled_) {
        if (!cancel_told_) {
            term_printf("*** CANCEL ***\n");
            terminal_written();
            cancel_told_ = true;
        }
        return last_result_ = BK_RC_CANCEL;
    }
    const int result = wait_job(cmd, node);
    cancelled_ = cancelled_ || cancel_asked();
    if (cancelled_ && result == BK_RC_CANCEL) cancel_told_ = true; // the job said so
    return last_result_ = result;
}

void JobRunner::cancel() {
    cancelled_ = true;
    bk_cancel();
}

void JobRunner::begin_operation(int parts) {
    if (shares_.empty()) {
        cancelled_ = cancel_told_ = false;
        shares_.push_back({0.0, 1.0, parts, 0});
        return;
    }
    const Share& outer = shares_.back();
    const bool room = outer.done < outer.parts;
    const double width = room ? outer.width / outer.parts : 0.0;
    const double base = outer.base + (room ? outer.done * width : outer.width);
    shares_.push_back({base, width, parts, 0});
}

void JobRunner::end_operation() {
    shares_.pop_back();
    if (shares_.empty())
        operation_ended(last_result_);
    else
        ++shares_.back().done;
}

int JobRunner::operation_percent(int job_percent) const {
    const double own = std::clamp(job_percent, 0, 100) / 100.0;
    if (shares_.empty()) return clamp_percent(own * 100);
    const Share& s = shares_.back();
    if (s.done >= s.parts) return clamp_percent((s.base + s.width) * 100);
    const double share = s.width / s.parts;
    return clamp_percent((s.base + (s.done + own) * share) * 100);
}

SysSound job_result_sound(int result) {
    if (result == BK_RC_CANCEL || result == BK_RC_ERROR) return SysSound::Hand;
    if (result == BK_RC_OK) return SysSound::Ok;
    return SysSound::Asterisk;
}

int drain_terminal(const TermLineFn& on_line) {
    int lines = 0;
    char buf[TERM_LINE_MAX + 1];
    while (term_has_line()) {
        term_getline(buf, TERM_LINE_MAX);
        on_line(buf);
        ++lines;
    }
    return lines;
}

int wait_for_job(int cmd, int node, const TermLineFn& on_line,
                 const std::function<bool()>& cancel_requested) {
    constexpr auto poll = std::chrono::milliseconds(50);
    bk_post(cmd, node);
    bool cancel_sent = false;
    int result;
    while ((result = bk_wait_result(poll)) == BK_RC_BUSY) {
        drain_terminal(on_line);
        if (!cancel_sent && cancel_requested && cancel_requested()) {
            bk_cancel();
            cancel_sent = true;
        }
    }
    drain_terminal(on_line);
    return result;
}

} // namespace selvane
