#pragma once

// The bus jobs, one per command code (see job_table.h). Each writes its steps
// to the terminal and returns BK_RC_OK, BK_RC_CANCEL or BK_RC_ERROR; the node
// jobs work on the selected node (sel_index).

#include "engine/jobs/job_context.h"

namespace selvane {

int bk_beep_test(JobContext& job);   // command 2
int bk_scan(JobContext& job);        // command 3
int bk_read_type(JobContext& job);   // command 4
int bk_read_user(JobContext& job);   // command 5
int bk_write_user(JobContext& job);  // command 6
int bk_write_sys(JobContext& job);   // command 7
int bk_read_coeff(JobContext& job);  // command 8
int bk_write_coeff(JobContext& job); // command 9
int bk_measure(JobContext& job); // command 10, the selected node or all when the selection is -1
int bk_if_test(JobContext& job); // command 11; always done

// Node registers
constexpr int REG_USER_POS_H = 0x1000;
constexpr int REG_USER_POS_L = 0x1001;
constexpr int REG_USER_DESCR = 0x1002; // 16 characters
constexpr int REG_COEFF = 0x1040;      // 64 bytes
constexpr int REG_SYS_ADR_L = 0x1080;
constexpr int REG_SYS_ADR_H = 0x1081;
constexpr int REG_TYPE_L = 0x1082;
constexpr int REG_TYPE_H = 0x1083;

// The erased value of a register.
constexpr int REG_ERASED = 0xFF;

} // namespace selvane
