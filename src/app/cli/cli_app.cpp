#include "app/cli/cli_app.h"

#include "app/adapter_setting.h"
#include "app/cli/cli_commands.h"
#include "app/cli/cli_interrupt.h"
#include "app/cli/cli_jobs.h"
#include "app/cli/cli_terminal_stream.h"
#include "bus/bus_bits.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "engine/operator/settings.h"
#include "link/clock.h"
#include "sim/sim_config.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace selvane::cli {

namespace {

struct Options {
    std::string adapter = adapter_setting_from_env();
    std::optional<double> pace;
    bool trace = false;
    std::vector<std::string> commands;
    std::string file;
    std::string sep;
};

int usage_error(const std::string& message, const CLI::App& app) {
    std::cerr << "selvane-cli: " << message << "\n\n"
              << app.help() << "\nCommands:\n"
              << command_usage();
    return EXIT_USAGE;
}

// The bus file's range; NaN and infinities fail the comparison and are refused.
CLI::Validator pace_range() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            double pace = -1;
            if (!CLI::detail::lexical_cast(text, pace) || !(pace >= 0 && pace <= sim::SIM_MAX_PACE))
                return text + " is not a number from 0 to 100";
            return {};
        },
        "0..100");
}

// Reads commands one per line; blank lines and lines starting with '#' are skipped.
bool read_command_file(const std::string& name, std::vector<std::string>& lines) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (name != "-") {
        file.open(name);
        if (!file) return false;
        in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
        auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        lines.push_back(line);
    }
    return true;
}

void trace_exchange(uint8_t sent, int echo) {
    double ms = std::chrono::duration<double, std::milli>(clock().elapsed()).count();
    if (echo < 0)
        std::fprintf(stderr, "tx %02X rx -- t=%.3f ms\n", sent, ms);
    else
        std::fprintf(stderr, "tx %02X rx %02X t=%.3f ms\n", sent, echo, ms);
}

// Runs the commands on the started engine; the exit status.
int run_commands(const std::vector<Command>& commands) {
    CliJobRunner jobs(std::cout);
    for (const Command& command : commands) {
        if (cli_interrupted()) {
            std::cerr << "selvane-cli: interrupted\n";
            return EXIT_COMMAND_FAILED;
        }
        if (!run_command(command, std::cout, jobs)) {
            std::cerr << "selvane-cli: '" << command.text << "' failed\n";
            return EXIT_COMMAND_FAILED;
        }
    }
    return EXIT_OK;
}

} // namespace

int cli_main(int argc, char** argv) {
    TerminalStreams terminal;
    Options opt;
    CLI::App app{"Selvane command-line tool for the Tarn bus", "selvane-cli"};
    app.add_option("--adapter", opt.adapter,
                   "usb or sim:FILE (default: $SELVANE_ADAPTER, else usb)");
    app.add_option("--pace", opt.pace, "simulated bus speed: 0 virtual time, 1 real time")
        ->check(pace_range());
    app.add_flag("--trace", opt.trace, "print every character exchange on stderr");
    app.add_option("-e", opt.commands, "a command with its arguments; repeat to run several")
        ->allow_extra_args(false);
    app.add_option("-f", opt.file, "read commands from FILE, one per line (- for stdin)");
    app.add_option("--sep", opt.sep,
                   "CSV separator of the log: ';' (decimal commas) or ','; default from line 3 "
                   "of config.ini in the working directory, else ';'")
        ->check(CLI::IsMember({";", ","}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help() << "\nCommands:\n" << command_usage();
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what(), app);
    }

    std::vector<std::string> lines = opt.commands;
    if (!opt.file.empty() && !read_command_file(opt.file, lines))
        return usage_error("cannot read command file '" + opt.file + "'", app);
    if (lines.empty()) return usage_error("no commands given (-e or -f)", app);

    std::vector<Command> commands;
    for (const std::string& line : lines) {
        std::string error;
        auto command = parse_command(line, error);
        if (!command) return usage_error(error, app);
        commands.push_back(*command);
    }
    std::string error;
    auto setting = parse_adapter_setting(opt.adapter, error);
    if (!setting) return usage_error(error, app);

    // The settings as the main window loads them; --sep stands for the
    // setup dialog's choice.
    settings_reset();
    load_settings(program_dir());
    if (!opt.sep.empty()) op_settings.csv_sep = opt.sep[0];

    auto backend = make_adapter_backend(*setting, opt.pace);
    bk_bustarn_reset(); // every run starts from an empty node table
    if (!backend || bk_start() != 0) return EXIT_NO_LINK;
    if (opt.trace) bus_set_trace(trace_exchange);
    cli_catch_interrupts();
    int status = run_commands(commands);
    cli_release_interrupts();
    bus_set_trace(nullptr);
    bk_stop();
    return status;
}

} // namespace selvane::cli
