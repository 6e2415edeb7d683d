#include "app/cli/cli_commands.h"

#include "app/cli/cli_output.h"
#include "operator/data_logger.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>

namespace selvane::cli {

namespace {

std::optional<long> to_number(const std::string& word, int base) {
    long value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    if (ec != std::errc() || ptr != end || word.empty()) return std::nullopt;
    return value;
}

// Converts one argument word; on a bad one says why in error.
std::optional<long> parse_arg(Arg kind, const std::string& word, std::string& error) {
    auto in_range = [&](std::optional<long> v, long lo, long hi, const char* what) {
        if (v && *v >= lo && *v <= hi) return v;
        error = "'" + word + "' is not " + what;
        return std::optional<long>();
    };
    switch (kind) {
    case Arg::Hex16:
        return in_range(to_number(word, 16), 0, 0xFFFF, "a hexadecimal value 0 to FFFF");
    case Arg::Hex8:
    case Arg::HexBytes: return in_range(to_number(word, 16), 0, 0xFF, "a hexadecimal byte 0 to FF");
    case Arg::HexWide:
        return in_range(to_number(word, 16), 0, 0xFFFFFFFFL, "a hexadecimal value 0 to FFFFFFFF");
    case Arg::Millis: return in_range(to_number(word, 10), 0, 60000, "a duration 0 to 60000 ms");
    case Arg::NodeOrAll:
        if (word == "all") return -1;
        return in_range(to_number(word, 16), 0, 0xFFFF, "a node address 0 to FFFF or 'all'");
    case Arg::Interval:
        return in_range(to_number(word, 10), LOGGER_MIN_INTERVAL, LOGGER_MAX_INTERVAL,
                        "an interval of 5 to 86400 seconds");
    case Arg::Count: return in_range(to_number(word, 10), 0, 1000000, "a count 0 to 1000000");
    case Arg::Signed:
        return in_range(to_number(word, 10), INT32_MIN, INT32_MAX, "a decimal number");
    case Arg::ReadKind: {
        auto v = to_number(word, 10);
        if (v && (*v == 0 || *v == 6 || *v == 8)) return v;
        error = "'" + word + "' is not a read kind (0, 6 or 8)";
        return std::nullopt;
    }
    case Arg::TriggerKind: {
        auto v = to_number(word, 10);
        if (v && (*v == 1 || *v == 5)) return v;
        error = "'" + word + "' is not a trigger kind (1 or 5)";
        return std::nullopt;
    }
    case Arg::Word:
    case Arg::Text: break;
    }
    return std::nullopt;
}

struct Word {
    std::string text;
    size_t start; // offset in the line
};

std::vector<Word> split_words(const std::string& line) {
    std::vector<Word> words;
    const char* blanks = " \t\r\n";
    for (size_t pos = line.find_first_not_of(blanks); pos != std::string::npos;) {
        size_t end = line.find_first_of(blanks, pos);
        words.push_back({line.substr(pos, end - pos), pos});
        pos = end == std::string::npos ? end : line.find_first_not_of(blanks, end);
    }
    return words;
}

// The line from word i on, as written, without trailing blanks.
std::string rest_of(const std::string& line, const std::vector<Word>& words, size_t i) {
    if (i >= words.size()) return {};
    std::string rest = line.substr(words[i].start);
    return rest.substr(0, rest.find_last_not_of(" \t\r\n") + 1);
}

bool fits_count(const CommandDef& def, size_t given) {
    size_t fixed = def.args.size();
    if (fixed == 0) return given == 0;
    switch (def.args.back()) {
    case Arg::Text: return given >= fixed - 1;
    case Arg::HexBytes: return given >= fixed && given <= fixed + 63;
    default: return given == fixed;
    }
}

const CommandDef* find_def(const std::string& name) {
    for (const auto* table : {&bus_commands(), &engine_commands(), &measure_commands(),
                              &calibration_commands(), &backup_commands()})
        for (const CommandDef& def : *table)
            if (name == def.name) return &def;
    return nullptr;
}

} // namespace

std::optional<Command> parse_command(const std::string& line, std::string& error) {
    std::vector<Word> words = split_words(line);
    if (words.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    const CommandDef* def = find_def(words[0].text);
    if (!def) {
        error = "unknown command '" + words[0].text + "'";
        return std::nullopt;
    }
    if (!fits_count(*def, words.size() - 1)) {
        error = std::string("usage: ") + def->usage;
        return std::nullopt;
    }
    Command command{def, {}, {}, words[0].text};
    for (size_t i = 1; i < words.size(); ++i) {
        Arg kind = def->args[std::min(i - 1, def->args.size() - 1)];
        if (kind == Arg::Text) {
            command.text_arg = rest_of(line, words, i);
            command.text += " " + command.text_arg;
            break;
        }
        if (kind == Arg::Word) {
            command.text_arg = words[i].text;
            command.text += " " + words[i].text;
            continue;
        }
        auto value = parse_arg(kind, words[i].text, error);
        if (!value) {
            error = std::string(def->name) + ": " + error;
            return std::nullopt;
        }
        command.args.push_back(*value);
        command.text += " " + words[i].text;
    }
    return command;
}

bool run_command(const Command& command, CommandOutput& output, JobRunner& jobs, bool* usage) {
    Outcome outcome = command.def->run({command.args, command.text_arg, output.lines(), jobs});
    output.finish(command, outcome);
    if (usage) *usage = outcome.usage;
    return outcome.ok;
}

bool run_command(const Command& command, std::ostream& out, JobRunner& jobs, bool* usage) {
    auto output = make_command_output(OutputFormat::Text, out, std::cerr);
    return run_command(command, *output, jobs, usage);
}

std::string command_usage() {
    std::string text;
    for (const auto* table : {&bus_commands(), &engine_commands(), &measure_commands(),
                              &calibration_commands(), &backup_commands()})
        for (const CommandDef& def : *table) text += std::string("  ") + def.usage + "\n";
    return text;
}

} // namespace selvane::cli
