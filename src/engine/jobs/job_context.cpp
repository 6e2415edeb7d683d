#include "engine/jobs/job_context.h"

#include "diag/term.h"

namespace selvane {

void JobContext::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    term_vprintf(format, args);
    va_end(args);
}

int JobContext::fail(const char* line) {
    print("%s", line);
    return BK_RC_ERROR;
}

int JobContext::cancelled() {
    print("*** CANCEL ***\n");
    return BK_RC_CANCEL;
}

} // namespace selvane
