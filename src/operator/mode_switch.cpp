#include "operator/mode_switch.h"

#include "diag/report.h"

#include <strings.h>

namespace selvane {

namespace {

// The keyword after "-m": blanks, control characters and characters outside
// the 7-bit range are skipped; the rest must match whole, in any case.
const char* mode_keyword(const std::string& arg) {
    size_t i = 2;
    while (i < arg.size()) {
        auto c = static_cast<unsigned char>(arg[i]);
        if (c > 32 && c <= 127) break;
        ++i;
    }
    return arg.c_str() + i;
}

} // namespace

ModeSwitch parse_mode_switches(const std::vector<std::string>& args) {
    ModeSwitch mode;
    for (const std::string& arg : args) {
        if (arg.compare(0, 2, "-m") == 0) {
            const char* keyword = mode_keyword(arg);
            if (strcasecmp(keyword, "QARTUNE") == 0) {
                mode = {OP_MODE_FACTORY, "<QARTUNE MODE>"};
                continue;
            }
            if (strcasecmp(keyword, "VELDORN") == 0) {
                mode = {OP_MODE_SERVICE, "<VELDORN MODE>"};
                continue;
            }
        }
        err_report(ERR_ERROR, "Unknown Argument: '%s'", arg.c_str());
    }
    return mode;
}

} // namespace selvane
