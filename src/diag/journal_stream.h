#pragma once

// When standard error is connected to the systemd journal (a service's
// output), each line may begin with a syslog priority "<N>" that the
// journal takes as the line's level instead of info.

#include <string>

namespace selvane {

// Whether stderr is the stream the service manager named in JOURNAL_STREAM
// (its device and inode), so a redirected stderr is not taken for it.
bool stderr_is_journal();

// "<N>" for the report level (Info <6>, Warning <4>, Error <3>, FATAL <2>)
// when stderr is the journal; empty otherwise.
std::string journal_prefix(int level);

} // namespace selvane
