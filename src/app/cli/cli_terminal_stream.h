#pragma once

// While it lives, everything the program writes to std::cout and std::cerr
// reaches the terminal through terminal_text: node bytes and command-file
// text cannot send control sequences to the operator's terminal.

#include <iosfwd>
#include <memory>

namespace selvane::cli {

class TerminalStreams {
  public:
    TerminalStreams();
    ~TerminalStreams();
    TerminalStreams(const TerminalStreams&) = delete;
    TerminalStreams& operator=(const TerminalStreams&) = delete;

  private:
    class Filter;
    std::unique_ptr<Filter> out_, err_;
};

} // namespace selvane::cli
