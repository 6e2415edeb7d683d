#include "app/cli/cli_app.h"

#include "app/adapter_setting.h"
#include "app/bus_id_choice.h"
#include "app/cli/cli_commands.h"
#include "app/cli/cli_interrupt.h"
#include "app/cli/cli_jobs.h"
#include "app/cli/cli_output.h"
#include "app/cli/cli_publish.h"
#include "app/cli/cli_supervision.h"
#include "app/cli/cli_terminal_stream.h"
#include "app/publish/mqtt_publisher.h"
#include "app/publish/mqtt_topics.h"
#include "app/version.h"
#include "bus/bus_bits.h"
#include "bus/bus_burst.h"
#include "diag/report.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "link/clock.h"
#include "operator/bus_identity.h"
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
    bool mqtt_required = false;
    std::string mqtt_topic_layout = "bus";
    std::string mqtt_session = "clean";
    std::string bus_id = bus_id_from_env();
    bool version = false;
};

// Whether the command line asks for json output; known before the options
// are parsed, so that a usage error is printed in that format too.
bool json_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--format=json" ||
            (arg == "--format" && i + 1 < argc && std::string(argv[i + 1]) == "json"))
            return true;
    }
    return false;
}

int usage_error(const std::string& message, const CLI::App& app, bool json) {
    if (json)
        print_json_report(
            std::cerr, ERR_ERROR,
            {{"level", "Error"}, {"text", "selvane-cli: " + message}, {"usage", true}});
    else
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

// The publisher of --mqtt, connecting; null, and why in error, when the
// client cannot be set up.
std::unique_ptr<MqttPublisher> start_publisher(const MqttSettings& mqtt, std::string& error) {
    auto publisher = std::make_unique<MqttPublisher>(mqtt);
    if (!publisher->start(error)) return nullptr;
    return publisher;
}

// The settings of --mqtt and its options; nothing, and why in error, when
// they cannot be used.
std::optional<MqttSettings> mqtt_settings(const Options& opt, std::string& error) {
    auto mqtt = parse_mqtt_url(opt.mqtt_url, error);
    if (!mqtt || !load_mqtt_credentials(*mqtt, error)) return std::nullopt;
    mqtt->ca_file = opt.mqtt_ca;
    mqtt->queue_max = opt.mqtt_queue;
    mqtt->layout = *parse_mqtt_topic_layout(opt.mqtt_topic_layout);
    mqtt->persistent_session = opt.mqtt_session == "persistent";
    return mqtt;
}

// "MQTT: N readings published, M dropped" when readings were lost; the
// json format gives the numbers as keys of the report object too.
void report_mqtt_counts(const MqttPublisher::Counts& counts, bool json) {
    if (counts.dropped == 0) return;
    const std::string text = "MQTT: " + std::to_string(counts.published) + " readings published, " +
                             std::to_string(counts.dropped) + " dropped";
    if (json)
        print_json_report(std::cerr, ERR_WARNING,
                          {{"level", "Warning"},
                           {"text", text},
                           {"published", counts.published},
                           {"dropped", counts.dropped}});
    else
        err_report(ERR_WARNING, "%s", text.c_str());
}

// The bus gets its name once the adapter is open (its serial number by
// default), before anything is published or printed.
int run_on_link(const Options& opt, const AdapterSetting& setting,
                const std::optional<MqttSettings>& mqtt, const std::vector<Command>& commands) {
    auto backend = make_adapter_backend(setting, opt.pace);
    bk_bustarn_reset(); // every run starts from an empty node table
    bus_set_burst(opt.burst);
    if (!backend || bk_start() != 0) {
        bus_set_burst(false);
        return EXIT_NO_LINK;
    }
    set_bus_id(choose_bus_id(opt.bus_id, setting));
    auto output = make_command_output(opt.format, std::cout, std::cerr);
    std::unique_ptr<MqttPublisher> publisher;
    std::string error;
    if (mqtt && !(publisher = start_publisher(*mqtt, error))) {
        output->message(error);
        bus_set_burst(false);
        bk_stop();
        return EXIT_USAGE;
    }
    set_reading_publisher(publisher.get());
    if (opt.trace) bus_set_trace(trace_exchange);
    cli_catch_interrupts();
    int status = run_commands(commands, *output);
    cli_release_interrupts();
    supervise_end();
    bus_set_burst(false);
    bus_set_trace(nullptr);
    set_reading_publisher(nullptr);
    if (publisher) {
        publisher->stop();
        const MqttPublisher::Counts counts = publisher->counts();
        report_mqtt_counts(counts, opt.format == OutputFormat::Json);
        if (opt.mqtt_required && counts.dropped > 0 && status == EXIT_OK)
            status = EXIT_COMMAND_FAILED;
    }
    if (bk_engine.bk_init) bk_stop(); // an unattended logger may have lost the link for good
    return status;
}

int print_version(OutputFormat format) {
    if (format == OutputFormat::Json)
        std::cout << nlohmann::ordered_json{{"version", selvane_version()}}.dump() << std::endl;
    else
        std::cout << "selvane-cli " << selvane_version() << std::endl;
    return EXIT_OK;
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
    app.add_flag("--mqtt-required", opt.mqtt_required,
                 "fail the run (exit status 1) when readings did not reach the broker");
    app.add_option("--mqtt-topic-layout", opt.mqtt_topic_layout,
                   "bus: readings to PREFIX/BUS/ADR (default); flat: PREFIX/ADR as before")
        ->check(CLI::IsMember({"bus", "flat"}).description(""))
        ->option_text("bus|flat");
    app.add_option("--mqtt-session", opt.mqtt_session,
                   "clean (default) or persistent: the broker keeps the session while the "
                   "logger is away")
        ->check(CLI::IsMember({"clean", "persistent"}).description(""))
        ->option_text("clean|persistent");
    app.add_option("--bus-id", opt.bus_id,
                   "the bus's name in JSON, MQTT topics and backups (default: $SELVANE_BUS_ID, "
                   "else the adapter's serial number, sim for a simulated bus without one)")
        ->option_text("NAME");
    app.add_flag("--version", opt.version, "print the version and end");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help() << "\nCommands:\n" << command_usage();
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what(), app, json_requested(argc, argv));
    }

    opt.format = format == "json" ? OutputFormat::Json : OutputFormat::Text;
    const bool json = opt.format == OutputFormat::Json;
    if (opt.version) return print_version(opt.format);
    if (!opt.bus_id.empty()) {
        const std::string problem = bus_id_problem(opt.bus_id);
        if (!problem.empty()) return usage_error(problem, app, json);
    }
    std::vector<std::string> lines = opt.commands;
    if (!opt.file.empty() && !read_command_file(opt.file, lines))
        return usage_error("cannot read command file '" + opt.file + "'", app, json);
    if (lines.empty()) return usage_error("no commands given (-e or -f)", app, json);

    std::vector<Command> commands;
    for (const std::string& line : lines) {
        std::string error;
        auto command = parse_command(line, error);
        if (!command) return usage_error(error, app, json);
        commands.push_back(*command);
    }
    std::string error;
    auto setting = parse_adapter_setting(opt.adapter, error);
    if (!setting) return usage_error(error, app, json);
    set_backup_adapter(opt.adapter);
    std::optional<MqttSettings> mqtt;
    if (!opt.mqtt_url.empty() && !(mqtt = mqtt_settings(opt, error)))
        return usage_error(error, app, json);

    // The settings as the main window loads them; --sep stands for the
    // setup dialog's choice.
    settings_reset();
    load_settings(program_dir(), config_ini_path());
    if (!opt.sep.empty()) op_settings.csv_sep = opt.sep[0];

    JsonReportSink json_reports;
    if (opt.format == OutputFormat::Json) set_report_sink(&json_reports);
    set_bus_id("");
    const int status = run_on_link(opt, *setting, mqtt, commands);
    set_report_sink(nullptr);
    return status;
}

} // namespace selvane::cli
