#pragma once

namespace selvane::cli {

// Exit statuses of selvane-cli.
constexpr int EXIT_OK = 0;
constexpr int EXIT_COMMAND_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_LINK = 255;

// The whole command-line tool: options, link open, commands, link close.
int cli_main(int argc, char** argv);

} // namespace selvane::cli
