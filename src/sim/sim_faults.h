#pragma once

// Driver calls made to fail on purpose, by operation name and call number.
// The fault points keep the names of the vendor driver's calls; the
// simulated adapter's port operations pass them as that driver would be
// called: listing asks FT_ListDevices for the count and then once per
// adapter, a line parameter is its FT_Set... call, a read that finds bytes
// passes FT_GetStatus and FT_Read, bytes waiting is FT_GetStatus.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace selvane::sim {

enum class DriverOp {
    ListDevices,
    OpenEx,
    SetBaudRate,
    SetDataCharacteristics,
    SetTimeouts,
    SetFlowControl,
    SetLatencyTimer,
    GetLatencyTimer,
    SetUSBParameters,
    Purge,
    GetStatus,
    Read,
    Write,
    SetRts,
    ClrRts,
    SetDtr,
    ClrDtr,
    Close,
};
constexpr int DRIVER_OP_COUNT = static_cast<int>(DriverOp::Close) + 1;

// The operation with this driver function name ("FT_Write"), if there is one.
std::optional<DriverOp> driver_op_named(std::string_view name);

class FaultPlan {
  public:
    // Makes every call of op fail (call 0) or only its call-th one.
    void add(DriverOp op, int call);
    // Counts one call of op; true when that call is to fail.
    bool next_call_fails(DriverOp op);
    // Every call works again (the calls stay counted).
    void clear() { rules_.clear(); }

  private:
    struct Rule {
        DriverOp op;
        int call;
    };
    std::vector<Rule> rules_;
    std::array<int, DRIVER_OP_COUNT> calls_{};
};

} // namespace selvane::sim
