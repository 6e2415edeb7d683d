#pragma once

// Running bus jobs as the operator interface does: post each with its node,
// wait for its end, and hand the terminal lines on as the job writes them.
// The GUI runs jobs through its progress dialog, the command-line tool
// through wait_for_job; the operations built on jobs take either.
//
// An operation is the row of jobs that one operator action starts (the
// work of one button): one cancel ends all of it after the running job, and
// its progress runs once from 0 to 100 over all its jobs. Operations nest;
// an inner one takes the share of one job of the outer one.

#include "diag/sound.h"
#include "engine/commands.h"

#include <functional>
#include <vector>

namespace selvane {

class JobRunner {
  public:
    virtual ~JobRunner() = default;

    // Runs the command's job on node (an index into the node table, or
    // BK_ALL_NODES; see bk_post) and returns its result. Once its operation
    // has been cancelled no further job starts: the result is BK_RC_CANCEL,
    // and "*** CANCEL ***" is written once, unless the cancelled job wrote it.
    int run_job(int cmd, int node);

    // The operator's cancel: asks the running job to stop and ends its
    // operation after it.
    void cancel();
    bool cancelled() const { return cancelled_; }

    // The operation's progress in percent: its jobs done so far, plus the
    // running job's own progress (job_percent) within that job's share.
    int operation_percent(int job_percent) const;
    // The result run_job gave last.
    int last_result() const { return last_result_; }

    // Called once completing node data has ended, successfully or not (the
    // main window redraws its node list and button enabling there).
    virtual void data_completed() {}

  protected:
    // Posts the job and waits for its end; the job's result.
    virtual int wait_job(int cmd, int node) = 0;
    // The outermost operation has ended; result is the last run_job's.
    virtual void operation_ended(int result) { (void)result; }
    // Whether the operator asked to stop by a way of the runner's own (the
    // command-line tool's Ctrl-C), besides cancel().
    virtual bool cancel_asked() const { return false; }
    // A line went to the terminal outside a job ("*** CANCEL ***").
    virtual void terminal_written() {}

  private:
    friend class JobOperation;

    // A part of the progress bar, from base to base + width (0..1), split
    // into equal shares for the parts of an operation.
    struct Share {
        double base;
        double width;
        int parts;
        int done;
    };
    void begin_operation(int parts);
    void end_operation();

    std::vector<Share> shares_; // the open operations, outermost first
    bool cancelled_ = false;
    bool cancel_told_ = false; // "*** CANCEL ***" was written for this operation
    int last_result_ = BK_RC_OK;
};

// Holds an operation open on a runner for its lifetime.
class JobOperation {
  public:
    // parts: how many jobs and inner operations it runs, as far as known.
    JobOperation(JobRunner& runner, int parts) : runner_(runner) { runner_.begin_operation(parts); }
    ~JobOperation() { runner_.end_operation(); }
    JobOperation(const JobOperation&) = delete;
    JobOperation& operator=(const JobOperation&) = delete;

  private:
    JobRunner& runner_;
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

// Posts cmd for node and waits for its end, draining the terminal as it
// fills. While the job runs, cancel_requested is asked about every 50 ms;
// once it says yes the job is cancelled. Returns the job's result.
int wait_for_job(int cmd, int node, const TermLineFn& on_line,
                 const std::function<bool()>& cancel_requested = {});

} // namespace selvane
