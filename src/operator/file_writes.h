#pragma once

// How Selvane puts bytes into files so that a failure never leaves part of
// them behind: an append that does not reach the file whole is cut back off,
// and a file that is replaced is written completely beside it first, into a
// file of its own that nobody can have prepared, and renamed over it.

#include <string>
#include <string_view>

namespace selvane {

// Writes text at the end of fd (opened with O_APPEND) and makes sure it is
// on the disk; when any of it did not get there, the file is cut back to its
// former length. 0, or the errno of the failure.
int append_whole(int fd, std::string_view text);

// Opens path for appending, creating it when missing, and appends text as
// append_whole does. When the file does not end with a line end, text starts
// on a line of its own (a CR LF comes first), so a line cut short by someone
// else never takes the new one in. 0, or the errno of the failure.
int append_line_to_file(const std::string& path, std::string_view text);

// Writes content into a new file in path's folder, created exclusively with
// mkstemp (no link is followed, no file of anyone else's is written), and
// renames it over path. On a failure path keeps its old content, or stays
// missing, and the new file is removed. 0, or the errno of the failure.
int replace_file(const std::string& path, std::string_view content);

// The system's text for an errno ("No space left on device").
std::string errno_text(int code);

} // namespace selvane
