#pragma once

// Running a bus job as the operator interface does: post it, wait for its
// end, and hand the terminal lines on as the job writes them. The GUI runs
// jobs through its progress dialog, the command-line tool through
// wait_for_job; the operations built on jobs take either.

#include "diag/sound.h"

#include <functional>

namespace selvane {

class JobRunner {
  public:
    virtual ~JobRunner() = default;
    // Runs the command's job on the selected node (or the bus) and returns its result.
    virtual int run_job(int cmd) = 0;
    // Called once completing node data has ended, successfully or not (the
    // main window redraws its node list and button enabling there).
    virtual void data_completed() {}
};

// The sound that tells the operator how a job ended: the error sound for a
// cancel or an error, the default beep for success, information otherwise.
SysSound job_result_sound(int result);

// Receives one terminal line, without its line end, in Windows-1252.
using TermLineFn = std::function<void(const char* line)>;

// The longest piece of a terminal line the main window takes at once.
constexpr int TERM_LINE_MAX = 120;

// Hands every complete line of the terminal queue to on_line (longer lines
// in pieces, as the main window shows them); the number of lines.
int drain_terminal(const TermLineFn& on_line);

// Posts cmd and waits for its end, draining the terminal as it fills. While
// the job runs, cancel_requested is asked about every 50 ms; once it says
// yes the job is cancelled. Returns the job's result.
int wait_for_job(int cmd, const TermLineFn& on_line,
                 const std::function<bool()>& cancel_requested = {});

} // namespace selvane
