#include "app/cli/cli_app.h"

#include "app/adapter_setting.h"
#include "app/cli/cli_commands.h"
#include "app/cli/cli_interrupt.h"
#include "app/cli/cli_jobs.h"
#include "app/cli/cli_output.h"
#include "app/cli/cli_publish.h"
#include "app/cli/cli_terminal_stream.h"
#include "app/publish/mqtt_publisher.h"
#include "bus/bus_bits.h"
#include "bus/bus_burst.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "link/clock.h"
#include "operator/settings.h"
#include "sim/sim_config.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

namespace selvane::cli {

namespace {

struct Options {
    std::string adapter = adapter_setting_from_env();
    std::optional<double> pace;
    bool trace = false;
    bool burst = burst_setting_from_env();
    std::vector<std::string> commands;
    std::string file;
    std::string sep;
    OutputFormat format = OutputFormat::Text;
    std::string mqtt_url;
    std::string mqtt_ca;
    size_t mqtt_queue = MQTT_DEFAULT_QUEUE;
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
int run_commands(const std::vector<Command>& commands, CommandOutput& output) {
    CliJobRunner jobs(output.lines());
    for (const Command& command : commands) {
        if (cli_interrupted()) {
            output.message("interrupted");
            return EXIT_COMMAND_FAILED;
        }
        if (cli_stop_requested()) {
            output.message("stopped");
            return EXIT_OK;
        }
        bool usage = false;
        if (!run_command(command, output, jobs, &usage)) {
            output.message("'" + command.text + "' failed");
            return usage ? EXIT_USAGE : EXIT_COMMAND_FAILED;
        }
    }
    return EXIT_OK;
}

int run_on_link(const Options& opt, const AdapterSetting& setting,
                const std::vector<Command>& commands) {
    auto backend = make_adapter_backend(setting, opt.pace);
    bk_bustarn_reset(); // every run starts from an empty node table
    bus_set_burst(opt.burst);
    if (!backend || bk_start() != 0) {
        bus_set_burst(false);
        return EXIT_NO_LINK;
    }
    if (opt.trace) bus_set_trace(trace_exchange);
    auto output = make_command_output(opt.format, std::cout, std::cerr);
    cli_catch_interrupts();
    int status = run_commands(commands, *output);
    cli_release_interrupts();
    bus_set_burst(false);
    bus_set_trace(nullptr);
    if (bk_engine.bk_init) bk_stop(); // an unattended logger may have lost the link for good
    return status;
}

// The publisher of --mqtt, connecting; null, and why in error, when the
// settings cannot be used.
std::unique_ptr<MqttPublisher> start_publisher(const Options& opt, std::string& error) {
    auto mqtt = parse_mqtt_url(opt.mqtt_url, error);
    if (!mqtt || !load_mqtt_credentials(*mqtt, error)) return nullptr;
    mqtt->ca_file = opt.mqtt_ca;
    mqtt->queue_max = opt.mqtt_queue;
    auto publisher = std::make_unique<MqttPublisher>(*mqtt);
    if (!publisher->start(error)) return nullptr;
    return publisher;
}

} // namespace

int cli_main(int argc, char** argv) {
    TerminalStreams terminal;
    Options opt;
    CLI::App app{"Selvane command-line tool for the Tarn bus", "selvane-cli"};
    app.add_option("--adapter", opt.adapter,
                   "usb, usb:serial=SERIAL, usb:path=BUS-PORT.PORT... or sim:FILE (default: "
                   "$SELVANE_ADAPTER, else usb; $SELVANE_ADAPTER_STRICT=1 refuses several "
                   "adapters for usb)");
    app.add_option("--pace", opt.pace, "simulated bus speed: 0 virtual time, 1 real time")
        ->check(pace_range());
    app.add_flag("--trace", opt.trace, "print every character exchange on stderr");
    app.add_flag("--burst", opt.burst,
                 "send each telegram's characters between pauses in one write "
                 "(default: $SELVANE_BURST)");
    app.add_option("-e", opt.commands, "a command with its arguments; repeat to run several")
        ->allow_extra_args(false);
    app.add_option("-f", opt.file, "read commands from FILE, one per line (- for stdin)");
    app.add_option("--sep", opt.sep,
                   "CSV separator of the log: ';' (decimal commas) or ','; default from line 3 "
                   "of config.ini in the working directory, else ';'")
        ->check(CLI::IsMember({";", ","}));
    std::string format = "text";
    app.add_option("--format", format, "output: text (default) or json, one object per line")
        ->check(CLI::IsMember({"text", "json"}).description(""))
        ->option_text("text|json");
    app.add_option("--mqtt", opt.mqtt_url,
                   "publish the readings of measure and log to mqtt[s]://HOST[:PORT]/PREFIX; "
                   "user and password from $SELVANE_MQTT_USER, $SELVANE_MQTT_PASSWORD or "
                   "$SELVANE_MQTT_PASSWORD_FILE");
    app.add_option("--mqtt-ca", opt.mqtt_ca,
                   "CA certificate file for mqtts:// (default: the system's)");
    app.add_option("--mqtt-queue", opt.mqtt_queue,
                   "readings kept while the broker cannot take them (default 1000)")
        ->check(CLI::Range(1, 1000000).description(""))
        ->option_text("1..1000000");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help() << "\nCommands:\n" << command_usage();
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what(), app);
    }

    opt.format = format == "json" ? OutputFormat::Json : OutputFormat::Text;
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
    set_backup_adapter(opt.adapter);
    std::unique_ptr<MqttPublisher> publisher;
    if (!opt.mqtt_url.empty() && !(publisher = start_publisher(opt, error)))
        return usage_error(error, app);
    set_reading_publisher(publisher.get());

    // The settings as the main window loads them; --sep stands for the
    // setup dialog's choice.
    settings_reset();
    load_settings(program_dir(), config_ini_path());
    if (!opt.sep.empty()) op_settings.csv_sep = opt.sep[0];

    JsonReportSink json_reports;
    if (opt.format == OutputFormat::Json) set_report_sink(&json_reports);
    const int status = run_on_link(opt, *setting, commands);
    set_reading_publisher(nullptr);
    if (publisher) publisher->stop();
    set_report_sink(nullptr);
    return status;
}

} // namespace selvane::cli
