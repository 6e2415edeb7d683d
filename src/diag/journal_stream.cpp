#include "diag/journal_stream.h"

#include "diag/report.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace selvane {

bool stderr_is_journal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long dev = 0, ino = 0;
    char end = 0;
    if (std::sscanf(stream, "%llu:%llu%c", &dev, &ino, &end) != 2) return false;
    struct stat st {};
    if (fstat(2, &st) != 0) return false;
    return st.st_dev == dev && st.st_ino == ino;
}

std::string journal_prefix(int level) {
    if (!stderr_is_journal()) return {};
    switch (level) {
    case ERR_WARNING: return "<4>";
    case ERR_ERROR: return "<3>";
    case ERR_FATAL: return "<2>";
    default: return "<6>";
    }
}

} // namespace selvane
