#pragma once

// How selvane-cli prints: the text format prints the terminal lines as the
// jobs write them and one "command: result" line per command; the json
// format prints one JSON object per command and line (NDJSON) with the
// terminal lines, the result and the command's data, and its reports on
// stderr as JSON objects too.

#include "app/cli/cli_commands.h"
#include "diag/report.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace selvane::cli {

enum class OutputFormat { Text, Json };

// The json format keeps at most this many of a command's last terminal lines.
constexpr size_t JSON_MAX_LINES = 1000;

class CommandOutput {
  public:
    virtual ~CommandOutput() = default;
    // Where the command and its jobs write their terminal lines.
    virtual std::ostream& lines() = 0;
    // Prints the command's outcome.
    virtual void finish(const Command& command, const Outcome& outcome) = 0;
    // A message of the tool itself on stderr ("'reset' failed").
    virtual void message(const std::string& text) = 0;
};

std::unique_ptr<CommandOutput> make_command_output(OutputFormat format, std::ostream& out,
                                                   std::ostream& err);

// The JSON object the json format prints for a command: command, input,
// result, ok, lines and bus first, then the command's fields.
nlohmann::ordered_json outcome_json(const Command& command, const Outcome& outcome,
                                    const std::vector<std::string>& lines);

// j as one line of JSON in which nothing can act on a terminal (DEL and the
// C1 controls escaped too); bytes that are not UTF-8 become U+FFFD.
std::string json_line(const nlohmann::ordered_json& j);
// j with the key "bus" last, once the bus has its name.
nlohmann::ordered_json with_bus(nlohmann::ordered_json j);
// A report object of the tool's own on err: j with the bus, after the
// journal's priority prefix of level when logging to the journal.
void print_json_report(std::ostream& err, int level, nlohmann::ordered_json j);

// Reports as {"level": "Error", "text": "...", "bus": "..."} lines on
// stderr (bus once the bus has its name).
class JsonReportSink final : public ReportSink {
  public:
    void show(int level, const std::string& caption, const std::string& text) override;
};

} // namespace selvane::cli
