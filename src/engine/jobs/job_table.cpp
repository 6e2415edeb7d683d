#include "engine/jobs/job_table.h"

#include "engine/jobs/jobs.h"

namespace selvane {

namespace {

constexpr BkJobEntry JOBS[] = {
    {BK_CMD_BEEP_TEST, "beep test", bk_beep_test, JobTarget::Bus, true},
    {BK_CMD_SCAN, "scan", bk_scan, JobTarget::Bus, false},
    {BK_CMD_READ_TYPE, "read type", bk_read_type, JobTarget::Node, false},
    {BK_CMD_READ_USER, "read user data", bk_read_user, JobTarget::Node, false},
    {BK_CMD_WRITE_USER, "write user data", bk_write_user, JobTarget::Node, false},
    {BK_CMD_WRITE_SYS, "write address and type", bk_write_sys, JobTarget::Node, false},
    {BK_CMD_READ_COEFF, "read coefficients", bk_read_coeff, JobTarget::Node, false},
    {BK_CMD_WRITE_COEFF, "write coefficients", bk_write_coeff, JobTarget::Node, false},
    {BK_CMD_MEASURE, "measure", bk_measure, JobTarget::NodeOrAll, false},
    {BK_CMD_IF_TEST, "interface test", bk_if_test, JobTarget::Bus, true},
};

} // namespace

std::span<const BkJobEntry> bk_jobs() {
    return JOBS;
}

const BkJobEntry* bk_job_entry(int cmd) {
    for (const BkJobEntry& entry : JOBS)
        if (entry.cmd == cmd) return &entry;
    return nullptr;
}

} // namespace selvane
