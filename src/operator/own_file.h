#pragma once

// Selvane writes into an existing path only when the file there is one it
// wrote itself (or an empty one): no file of anyone else's loses a byte.

#include <functional>
#include <string>
#include <string_view>

namespace selvane {

enum class ExistingFile {
    Missing,    // nothing at the path
    Empty,      // an empty file
    Ours,       // a file whose first bytes Selvane wrote
    Foreign,    // a file with other content
    NotRegular, // a folder, a device, a pipe
    Unreadable, // a file that cannot be opened for reading
};

// The bytes a judge gets to see: enough for any first line Selvane writes.
constexpr size_t OWN_FILE_HEAD = 1024;

// What stands at path; is_ours judges a file with content by its first bytes
// (at most OWN_FILE_HEAD).
ExistingFile existing_file(const std::string& path,
                           const std::function<bool(std::string_view head)>& is_ours);

} // namespace selvane
