#include "app/publish/metrics_textfile.h"

#include "diag/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

namespace {

// Writes content into a new file beside path, made exclusively, and renames
// it over path; 0, or the errno of the failure (the new file removed).
int replace_file(const std::string& path, const std::string& content) {
    const size_t slash = path.rfind('/');
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return errno;
    size_t done = 0;
    int error = 0;
    while (done < content.size() && error == 0) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    // The collector runs as another user; the metrics are no secret.
    if (error == 0 && fchmod(fd, 0644) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temp.c_str());
    return error;
}

} // namespace

std::string MetricsTextfile::path(const std::string& bus) const {
    return dir_ + "/selvane-" + bus + ".prom";
}

void MetricsTextfile::write(const std::string& bus, const std::string& text) {
    const std::string file = path(bus);
    const int error = replace_file(file, text);
    if (error != 0 && !failing_)
        err_report(ERR_WARNING, "Metrics: cannot write '%s': %s", file.c_str(),
                   std::strerror(error));
    else if (error == 0 && failing_)
        err_report(ERR_INFO, "Metrics: '%s' written again", file.c_str());
    failing_ = error != 0;
}

} // namespace selvane
