#pragma once

// The engine's command codes and job results, shared by the jobs, the
// worker that runs them and everyone who posts them.

namespace selvane {

// Command codes
constexpr int BK_CMD_CANCEL = -1; // written by bk_cancel over a running command
constexpr int BK_CMD_NONE = 0;
constexpr int BK_CMD_EXIT = 1;
constexpr int BK_CMD_BEEP_TEST = 2;
constexpr int BK_CMD_SCAN = 3;
constexpr int BK_CMD_READ_TYPE = 4;
constexpr int BK_CMD_READ_USER = 5;
constexpr int BK_CMD_WRITE_USER = 6;
constexpr int BK_CMD_WRITE_SYS = 7;
constexpr int BK_CMD_READ_COEFF = 8;
constexpr int BK_CMD_WRITE_COEFF = 9;
constexpr int BK_CMD_MEASURE = 10;
constexpr int BK_CMD_IF_TEST = 11;

// Job results
constexpr int BK_RC_BUSY = 1;
constexpr int BK_RC_OK = 2;
constexpr int BK_RC_CANCEL = -1;
constexpr int BK_RC_ERROR = -2;

// The node argument of a job on the whole bus (scan, tests), and of a
// measurement of every node.
constexpr int BK_ALL_NODES = -1;

} // namespace selvane
