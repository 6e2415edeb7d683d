#pragma once

// The serial-number file: one line per confirmed address change, appended at
// its end, "%04X;dd.mm.yyyy hh:mm:ss;TYPE" with CR LF. "Auto SNO" proposes
// the address after the one in the last line. Several programs may number
// nodes from one file at once: each locks the file while it reads the last
// line and appends the next, so no number is handed out twice.

#include <functional>
#include <string>
#include <string_view>

namespace selvane {

// Characters of a line that are looked at; the address stands at its start.
constexpr size_t SNO_LINE_READ = 189;

// The number at the start of the last line of text (hexadecimal, read
// leniently, so it stops at the ";"); 0 when text holds no line. Lines end at
// CR, LF or CR LF; a UTF-8 byte order mark at the start, blank lines and a
// trailing Ctrl-Z (a line of only Ctrl-Z, blanks and tabs) are skipped.
long sno_last_address(std::string_view text);

// The line logged for a change to adr: "%04X;%s;%s" and CR LF.
std::string sno_line(int adr, std::string_view when, std::string_view type_text);

enum class SnoOpen {
    Ok,
    Failed,     // the file cannot be opened (error() tells why)
    NotRegular, // a folder, a device, a pipe: only a file is a serial-number file
    Busy,       // another program holds the lock and waiting was not wanted
    Stopped,    // keep_waiting said to give up
};

enum class SnoWrite { Ok, WriteFailed };

// An open, locked serial-number file; closing it lets go of the lock.
class SnoFile {
  public:
    SnoFile() = default;
    ~SnoFile();
    SnoFile(SnoFile&& other) noexcept;
    SnoFile& operator=(SnoFile&& other) noexcept;
    SnoFile(const SnoFile&) = delete;
    SnoFile& operator=(const SnoFile&) = delete;

    // Opens the existing file path for reading (shared lock) or for reading
    // and appending (exclusive lock). While another program holds a lock that
    // is in the way, keep_waiting is called between tries (it may pause); it
    // returns false to give up. Without it a held lock fails at once.
    SnoOpen open(const std::string& path, bool for_append,
                 const std::function<bool()>& keep_waiting = {});
    void close();
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The errno of the last failed open or append.
    int error() const { return error_; }

    // The last line's address (see sno_last_address), read to the file's end.
    long last_address();
    // Appends line, on a line of its own even when the file's last line has
    // no line end; a line that did not reach the file whole is cut back off.
    SnoWrite append(std::string_view line);

  private:
    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

} // namespace selvane
