#include "app/cli/cli_link_keeper.h"

#include "diag/report.h"
#include "engine/engine.h"
#include "link/ftdi_link.h"

#include <functional>
#include <string>

namespace selvane::cli {

namespace {

// Gathers the reports of one step instead of showing them.
class GatheringSink final : public ReportSink {
  public:
    void show(int, const std::string&, const std::string& text) override {
        std::string line = text;
        for (char& ch : line)
            if (ch == '\n') ch = ' ';
        texts += (texts.empty() ? "" : " / ") + line;
    }
    std::string texts;
};

// Runs step with the link's reports gathered; their texts on one line.
std::string gathered(const std::function<void()>& step) {
    ReportSink* previous = &report_sink();
    GatheringSink sink;
    set_report_sink(&sink);
    step();
    set_report_sink(previous);
    return sink.texts;
}

} // namespace

void LinkKeeper::check_after_failure() {
    if (!up_) return;
    int latency = 0;
    // The chip answers this as long as it is there; a node that failed does not matter here.
    gathered([&] { latency = ftdi_get_latency(); });
    if (latency >= 0) return;
    gathered([] { bk_stop(); });
    up_ = false;
    attempts_ = 0;
    err_report(ERR_WARNING, "Adapter lost; closing the link and opening it again");
    reopen();
}

void LinkKeeper::reopen() {
    if (up_) return;
    int started = -1;
    const std::string texts = gathered([&] { started = bk_start(); });
    up_ = started == 0;
    ++attempts_;
    if (up_) ++reconnects_;
    if (up_)
        err_report(ERR_INFO, "Adapter back after %d attempt%s%s%s", attempts_,
                   attempts_ == 1 ? "" : "s", texts.empty() ? "" : ": ", texts.c_str());
    else
        err_report(ERR_WARNING, "Opening the adapter again failed (attempt %d): %s", attempts_,
                   texts.c_str());
}

void LinkKeeper::stop() {
    if (up_) bk_stop();
    up_ = false;
}

} // namespace selvane::cli
