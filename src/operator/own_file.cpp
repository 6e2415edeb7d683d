#include "operator/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

ExistingFile existing_file(const std::string& path,
                           const std::function<bool(std::string_view head)>& is_ours) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ExistingFile::Missing;
    if (!S_ISREG(st.st_mode)) return ExistingFile::NotRegular;
    if (st.st_size == 0) return ExistingFile::Empty;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ExistingFile::Unreadable;
    char head[OWN_FILE_HEAD];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n < 0) return ExistingFile::Unreadable;
    if (n == 0) return ExistingFile::Empty;
    return is_ours(std::string_view(head, static_cast<size_t>(n))) ? ExistingFile::Ours
                                                                   : ExistingFile::Foreign;
}

} // namespace selvane
