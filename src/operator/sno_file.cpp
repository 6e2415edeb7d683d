#include "operator/sno_file.h"

#include "operator/file_writes.h"
#include "operator/lenient_number.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace selvane {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Follows the lines of a text given in pieces and keeps the start of the
// last one that is not blank. A long line still counts as one line, so the
// end of a long type text is never taken for the next line's address.
class LastLine {
  public:
    void feed(std::string_view text) {
        for (char ch : text) {
            if (ch == '\r' || ch == '\n') {
                end_line();
                continue;
            }
            if (ch != ' ' && ch != '\t' && ch != '\x1A') blank_ = false;
            if (current_.size() < SNO_LINE_READ) current_.push_back(ch);
        }
    }
    long address() {
        end_line();
        return lenient_hex(last_);
    }

  private:
    void end_line() {
        if (!blank_) last_.swap(current_);
        current_.clear();
        blank_ = true;
    }

    std::string last_, current_;
    bool blank_ = true;
};

std::string_view without_bom(std::string_view text) {
    if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    return text;
}

} // namespace

long sno_last_address(std::string_view text) {
    LastLine lines;
    lines.feed(without_bom(text));
    return lines.address();
}

std::string sno_line(int adr, std::string_view when, std::string_view type_text) {
    char head[8];
    std::snprintf(head, sizeof head, "%04X;", adr);
    std::string line(head);
    line.append(when).append(";").append(type_text).append("\r\n");
    return line;
}

SnoFile::~SnoFile() {
    close();
}

SnoFile::SnoFile(SnoFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), path_(std::move(other.path_)) {}

SnoFile& SnoFile::operator=(SnoFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        path_ = std::move(other.path_);
    }
    return *this;
}

void SnoFile::close() {
    if (fd_ >= 0) ::close(fd_); // lets go of the lock
    fd_ = -1;
}

SnoOpen SnoFile::open(const std::string& path, bool for_append,
                      const std::function<bool()>& keep_waiting) {
    close();
    path_ = path;
    error_ = 0;
    // Not blocking: opening a pipe would wait for a writer.
    const int flags = (for_append ? O_RDWR | O_APPEND : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error_ = errno;
        return SnoOpen::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return SnoOpen::NotRegular;
    }
    const int lock = (for_append ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, lock) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            error_ = errno;
            ::close(fd);
            return SnoOpen::Failed;
        }
        if (!keep_waiting || !keep_waiting()) {
            ::close(fd);
            return keep_waiting ? SnoOpen::Stopped : SnoOpen::Busy;
        }
    }
    fd_ = fd;
    return SnoOpen::Ok;
}

long SnoFile::last_address() {
    LastLine lines;
    char buf[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view text(buf, static_cast<size_t>(n));
        lines.feed(at == 0 ? without_bom(text) : text);
        at += n;
    }
    return lines.address();
}

SnoWrite SnoFile::append(std::string_view line) {
    struct stat st {};
    std::string text;
    char last = '\n';
    // A last line without a line end, or a Ctrl-Z, must not take the new
    // line in.
    if (::fstat(fd_, &st) == 0 && st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) == 1 &&
        last != '\n' && last != '\r')
        text = "\r\n";
    text.append(line);
    error_ = append_whole(fd_, text);
    return error_ == 0 ? SnoWrite::Ok : SnoWrite::WriteFailed;
}

} // namespace selvane
