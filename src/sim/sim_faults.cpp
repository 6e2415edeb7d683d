#include "sim/sim_faults.h"

namespace selvane::sim {

namespace {

constexpr std::array<std::string_view, DRIVER_OP_COUNT> op_names = {
    "FT_ListDevices",
    "FT_OpenEx",
    "FT_SetBaudRate",
    "FT_SetDataCharacteristics",
    "FT_SetTimeouts",
    "FT_SetFlowControl",
    "FT_SetLatencyTimer",
    "FT_GetLatencyTimer",
    "FT_SetUSBParameters",
    "FT_Purge",
    "FT_GetStatus",
    "FT_Read",
    "FT_Write",
    "FT_SetRts",
    "FT_ClrRts",
    "FT_SetDtr",
    "FT_ClrDtr",
    "FT_Close",
};

} // namespace

std::optional<DriverOp> driver_op_named(std::string_view name) {
    for (int i = 0; i < DRIVER_OP_COUNT; ++i)
        if (op_names[i] == name) return static_cast<DriverOp>(i);
    return std::nullopt;
}

void FaultPlan::add(DriverOp op, int call) {
    rules_.push_back({op, call});
}

bool FaultPlan::next_call_fails(DriverOp op) {
    int call = ++calls_[static_cast<int>(op)];
    for (const auto& rule : rules_)
        if (rule.op == op && (rule.call == 0 || rule.call == call)) return true;
    return false;
}

} // namespace selvane::sim
