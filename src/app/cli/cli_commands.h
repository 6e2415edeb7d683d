#pragma once

// The commands of selvane-cli: each is parsed completely before anything runs,
// then run in order against the open link, printing one line each.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace selvane::cli {

struct CommandDef;

struct Command {
    const CommandDef* def = nullptr;
    std::vector<long> args;
    std::string text; // the command as written, blanks folded
};

// Parses one command; on a bad one returns nothing and says why in error.
std::optional<Command> parse_command(const std::string& line, std::string& error);
// Runs a command and prints its line; false when the command failed.
bool run_command(const Command& command, std::ostream& out);
// One line per command: its name and arguments.
std::string command_usage();

} // namespace selvane::cli
