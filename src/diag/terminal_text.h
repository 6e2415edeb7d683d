#pragma once

// Text bound for a terminal: node bytes and command files may hold control
// characters that a terminal would act on (C1 controls such as U+009D start
// escape sequences in some). Such characters are shown as \xNN instead.

#include <string>
#include <string_view>

namespace selvane {

// UTF-8 text with every C0 control but line feed and tab, DEL, every C1
// control (U+0080..U+009F, shown by its code: the Windows-1252 byte it came
// from) and every byte that is not well-formed UTF-8 written as \xNN.
std::string terminal_text(std::string_view utf8);

} // namespace selvane
