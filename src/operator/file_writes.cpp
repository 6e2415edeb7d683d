#include "operator/file_writes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace selvane {

namespace {

int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Devices and pipes cannot be synced; their data is gone once written.
int sync_data(int fd) {
    if (::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

bool ends_inside_a_line(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r';
}

// The mode a new file gets from open(): 0666 less the umask. The umask is
// read, not set and set back, which would leave other threads a moment
// without one.
mode_t new_file_mode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

} // namespace

int append_whole(int fd, std::string_view text) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int error = write_all(fd, text);
    if (error == 0) error = sync_data(fd);
    // A part of a line would be read as a whole one, or glued to the next.
    if (error != 0 && regular) (void)::ftruncate(fd, st.st_size);
    return error;
}

int append_line_to_file(const std::string& path, std::string_view text) {
    // Read access too, to see how the file ends; a file that only lets us
    // write is written without that look.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (ends_inside_a_line(fd)) {
        std::string line = "\r\n";
        line.append(text);
        error = append_whole(fd, line);
    } else {
        error = append_whole(fd, text);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int replace_file(const std::string& path, std::string_view content) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> temp(name.begin(), name.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    // The new file takes the old one's permissions, or those of any new file.
    struct stat old {};
    const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int error = ::fchmod(fd, replaces ? (old.st_mode & 07777) : new_file_mode()) == 0 ? 0 : errno;
    if (error == 0) error = write_all(fd, content);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.data(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temp.data());
    return error;
}

std::string errno_text(int code) {
    return std::strerror(code);
}

} // namespace selvane
