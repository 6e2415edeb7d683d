#pragma once

// The commands of selvane-cli: each is parsed completely before anything runs,
// then run in order, printing one line each (after the terminal lines of the
// jobs it runs).

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace selvane {
class JobRunner;
}

namespace selvane::cli {

class CommandOutput;

enum class Arg {
    Hex16,       // address or register, 0 to FFFF
    Hex8,        // byte value, 0 to FF
    HexWide,     // hexadecimal, 0 to FFFFFFFF (checked further by the command)
    ReadKind,    // 0, 6 or 8
    TriggerKind, // 1 or 5
    Signed,      // any 32-bit decimal
    Millis,      // 0 to 60000
    NodeOrAll,   // a node address, 0 to FFFF, or "all" (-1)
    Interval,    // logging interval, 5 to 86400 seconds
    Count,       // 0 to 1000000
    Word,        // one word, kept as text (a file name without blanks)
    HexBytes,    // the rest: one or more bytes, 0 to FF each
    Text,        // the rest of the command as written, possibly empty
};

using Args = std::vector<long>;

// What a command gets to run with.
struct CommandCall {
    const Args& args;
    const std::string& text; // the Text or Word argument
    std::ostream& out;
    JobRunner& jobs;
};

// What a command ends with. The text format prints the line; the json
// format prints result (the line as text when it is null) and the fields.
struct Outcome {
    std::string line;
    bool ok;
    nlohmann::ordered_json result = nullptr;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object(); // the command's data, by key
    bool usage = false; // a usage error only the node's type could show
};

struct CommandDef {
    const char* name;
    std::vector<Arg> args;
    const char* usage;
    std::function<Outcome(const CommandCall&)> run;
};

// Commands on the bus layer (run on the calling thread) and commands that
// run engine jobs (on the worker).
const std::vector<CommandDef>& bus_commands();
const std::vector<CommandDef>& engine_commands();
// Commands that measure, log to CSV and write the node report.
const std::vector<CommandDef>& measure_commands();
// Commands of the coefficient editor, its calculators and the level linearisation.
const std::vector<CommandDef>& calibration_commands();
// Node backup, restore and clone; backups record the adapter setting given here.
const std::vector<CommandDef>& backup_commands();
void set_backup_adapter(const std::string& adapter);

struct Command {
    const CommandDef* def = nullptr;
    Args args;
    std::string text_arg;
    std::string text; // the command as written, blanks folded
};

// Parses one command; on a bad one returns nothing and says why in error.
std::optional<Command> parse_command(const std::string& line, std::string& error);
// Runs a command, its terminal lines going to output.lines(), and hands its
// outcome to output; false when the command failed, and then *usage tells
// whether it failed as a usage error.
bool run_command(const Command& command, CommandOutput& output, JobRunner& jobs,
                 bool* usage = nullptr);
// The same in the text format, printing onto out.
bool run_command(const Command& command, std::ostream& out, JobRunner& jobs, bool* usage = nullptr);
// One line per command: its name and arguments.
std::string command_usage();

} // namespace selvane::cli
