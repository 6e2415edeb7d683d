#pragma once

// Every bus job by its command code: the worker finds here what to run.

#include "engine/jobs/job_context.h"

#include <span>

namespace selvane {

// What a job's node argument means.
enum class JobTarget {
    Bus,       // the whole bus; the argument is not used
    Node,      // one node of the table
    NodeOrAll, // one node, or every node with BK_ALL_NODES
};

struct BkJobEntry {
    int cmd;
    const char* name;
    BkJobFn run;
    JobTarget target;
    bool always_done; // counts as done however it ends (the two tests)
};

std::span<const BkJobEntry> bk_jobs();
// The entry of a command code, or nullptr when the code names no job.
const BkJobEntry* bk_job_entry(int cmd);

} // namespace selvane
