#include "app/publish/metrics_textfile.h"

#include "diag/report.h"
#include "operator/file_writes.h"

namespace selvane {

std::string MetricsTextfile::path(const std::string& bus) const {
    return dir_ + "/selvane-" + bus + ".prom";
}

void MetricsTextfile::write(const std::string& bus, const std::string& text) {
    const std::string file = path(bus);
    const int error = replace_file(file, text);
    if (error != 0 && !failing_)
        err_report(ERR_WARNING, "Metrics: cannot write '%s': %s", file.c_str(),
                   errno_text(error).c_str());
    else if (error == 0 && failing_)
        err_report(ERR_INFO, "Metrics: '%s' written again", file.c_str());
    failing_ = error != 0;
}

} // namespace selvane
