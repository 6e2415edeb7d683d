#pragma once

// Putting saved parameters and coefficients onto a node of the table through
// the jobs the parameter and coefficient dialogs use, writing only what differs.

#include "engine/job_runner.h"
#include "operator/node_backup.h"

#include <string>
#include <vector>

namespace selvane {

enum class RestoreStatus {
    Unchanged,  // the node holds the saved values already
    Restored,   // what differed was written
    Differs,    // a dry run found differences and wrote nothing
    NotOnBus,   // no node at the address in the table
    OtherType,  // the node has another type than the saved one
    ReadFailed, // reading the node's present data failed
    WriteFailed,
};

struct RestoreResult {
    int adr = 0; // of the node written to
    RestoreStatus status = RestoreStatus::Unchanged;
    std::vector<std::string> changes; // UTF-8, one per differing field
    int job_result = 2;               // of the read or write that failed
    std::string text() const;         // "restored", "other type (257 on the bus, 256 saved)" ...
};

// Puts saved onto the node at target_adr; with dry_run only finds the
// differences. The selection is kept.
RestoreResult restore_node(JobRunner& runner, const BackupNode& saved, int target_adr,
                           bool dry_run);

const char* restore_status_word(RestoreStatus status);

} // namespace selvane
