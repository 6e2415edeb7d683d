#pragma once

// The command-line mode switch: "-m" and a mode keyword select the service
// or the factory mode for the whole run.

#include <string>
#include <vector>

namespace selvane {

constexpr int OP_MODE_USER = 0;
constexpr int OP_MODE_SERVICE = 1;
constexpr int OP_MODE_FACTORY = 3;

struct ModeSwitch {
    int op_mode = OP_MODE_USER;
    std::string label; // "<QARTUNE MODE>", "<VELDORN MODE>" or empty
};

// Examines every argument after the program name in turn; the last valid
// switch wins, and every other argument is reported as an Error
// "Unknown Argument: '%s'" without stopping.
ModeSwitch parse_mode_switches(const std::vector<std::string>& args);

// Service and factory mode enable the system controls.
inline bool system_mode_allowed(int op_mode) {
    return op_mode == OP_MODE_SERVICE || op_mode == OP_MODE_FACTORY;
}

} // namespace selvane
