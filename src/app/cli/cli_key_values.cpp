#include "app/cli/cli_key_values.h"

namespace selvane::cli {

std::optional<std::vector<std::string>> quoted_words(const std::string& text, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char ch : text) {
        if (quote) {
            if (ch == quote)
                quote = 0;
            else
                word += ch;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
            in_word = true;
        } else if (ch == ' ' || ch == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += ch;
            in_word = true;
        }
    }
    if (quote) {
        error = "unclosed quote";
        return std::nullopt;
    }
    if (in_word) words.push_back(word);
    return words;
}

std::optional<KeyValues> key_values(const std::string& text, std::string& error) {
    auto words = quoted_words(text, error);
    if (!words) return std::nullopt;
    KeyValues pairs;
    for (const std::string& w : *words) {
        size_t eq = w.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "'" + w + "' is not KEY=TEXT";
            return std::nullopt;
        }
        pairs.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
    return pairs;
}

} // namespace selvane::cli
