#include "engine/jobs/job_support.h"

#include "diag/term.h"
#include "engine/engine.h"

namespace selvane {

int job_error(const char* line) {
    term_printf("%s", line);
    return BK_RC_ERROR;
}

} // namespace selvane
