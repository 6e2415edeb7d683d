#pragma once

// Words of a command's text where a word may be quoted to hold blanks:
// KEY=TEXT assignments and set points.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace selvane::cli {

// Splits text at blanks outside quotes; double or single quotes group and
// are removed. Nothing, with the reason in error, for an unclosed quote.
std::optional<std::vector<std::string>> quoted_words(const std::string& text, std::string& error);

using KeyValues = std::vector<std::pair<std::string, std::string>>;
// Words of the form KEY=TEXT, split at the first '='.
std::optional<KeyValues> key_values(const std::string& text, std::string& error);

} // namespace selvane::cli
