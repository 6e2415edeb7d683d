#pragma once

// Which of the main window's action buttons may be pressed. Level 0: a scan
// runs; 1: after start or a failed scan; 2: the bus has been scanned; 3: a
// node of known type is selected.

namespace selvane {

struct ButtonEnabling {
    bool scan = false;        // "Scan fast...", "Scan all..."
    bool all_nodes = false;   // "Measure all ...", "Log data..."
    bool node = false;        // "User Param...", "Measure sel. ..."
    bool system_node = false; // "System Param....", "Coefficients..."
};

ButtonEnabling button_enabling(int level, int op_mode);

// 3 when the selected node's type is known, else 2.
int level_for_selection();

} // namespace selvane
