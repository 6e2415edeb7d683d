#pragma once

// What a bus job may ask of whoever runs it: where to show its progress,
// whether it is still wanted, and the terminal for its lines. The node it
// works on is the selected one (sel_index), which the runner sets for the
// job's lifetime.

#include "engine/commands.h"

#include <cstdarg>
#include <cstdint>

namespace selvane {

class JobContext {
  public:
    virtual ~JobContext() = default;

    // The job's progress in percent.
    virtual void progress(int32_t percent) = 0;
    // False once the operator asked the job to stop; jobs ask at their checkpoints.
    virtual bool still_wanted() = 0;

    // Writes formatted text to the terminal.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the line and gives the error result.
    int fail(const char* line);
    // Writes "*** CANCEL ***" and gives the cancelled result.
    int cancelled();
};

// A bus job: returns BK_RC_OK, BK_RC_CANCEL or BK_RC_ERROR.
using BkJobFn = int (*)(JobContext& job);

} // namespace selvane
