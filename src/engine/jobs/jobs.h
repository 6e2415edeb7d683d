#pragma once

// The bus jobs the worker runs, one per command code. Each writes its steps
// to the terminal and returns BK_RC_OK, BK_RC_CANCEL or BK_RC_ERROR.

namespace selvane {

int bk_beep_test();   // command 2
int bk_scan();        // command 3
int bk_read_type();   // command 4, selected node
int bk_read_user();   // command 5, selected node
int bk_write_user();  // command 6, selected node
int bk_write_sys();   // command 7, selected node
int bk_read_coeff();  // command 8, selected node
int bk_write_coeff(); // command 9, selected node
int bk_measure();     // command 10, selected node or all when the selection is -1
int bk_if_test();     // command 11; always done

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
