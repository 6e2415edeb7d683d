#pragma once

// The windows' timer periods. Tests shorten them so that jobs on the
// simulated bus, which run in virtual time, need no real waiting either.

#include "operator/data_logger.h"

namespace selvane::ui {

struct UiTiming {
    int terminal_ms = 330; // the main window drains the terminal queue
    int progress_ms = 300; // the progress dialog polls the running job
    int logger_ms = LOGGER_TICK_MS;
};

extern UiTiming ui_timing;

} // namespace selvane::ui
