#include "engine/job_runner.h"

#include "diag/term.h"
#include "engine/engine.h"

namespace selvane {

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

int wait_for_job(int cmd, const TermLineFn& on_line,
                 const std::function<bool()>& cancel_requested) {
    constexpr auto poll = std::chrono::milliseconds(50);
    bk_post(cmd);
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
