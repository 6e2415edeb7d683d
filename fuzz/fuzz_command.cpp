// Any line as a command of selvane-cli: parsed or refused with a reason.
#include "app/cli/cli_commands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto command = selvane::cli::parse_command(line, error);
    // Exactly one of the two: a command, or the reason there is none.
    if (command.has_value() == !error.empty()) std::abort();
    return 0;
}
