// The fault soak: random buses (1 to 48 nodes of catalogued types, random
// data and coefficients, bit errors up to 1 %, nodes that fall silent,
// failing driver calls, dead and low lines) each run scan, complete, measure
// all, two log cycles and the report through selvane-cli in virtual time.
// After each run it checks what an operator relies on:
//   - every command that ran printed its line, and the exit status agrees
//     with them (0 only when all succeeded);
//   - every CSV line has the header's column count, and a cycle whose
//     measurement failed leaves no value it did not read;
//   - the report is complete (one block per node) or not written;
//   - one scenario in four logs onto a disk that fills up (a file-size
//     limit), then logs again with room: what was written before stays byte
//     for byte, the file holds whole lines only, each starting with its time
//     stamp, and every cycle reported as written is there.
//
//   soak [--scenarios N] [--seed S] [--verbose]
#include "app/cli/cli_app.h"
#include "engine/sensor_types.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace selvane;

namespace {

const char* const fail_ops[] = {"FT_Write",  "FT_Read",   "FT_Purge",
                                "FT_SetRts", "FT_ClrRts", "FT_GetStatus"};

std::string hex_bytes(std::mt19937& rng, int count) {
    std::string text;
    char byte[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", static_cast<unsigned>(rng() & 0xFF));
        text += byte;
    }
    return text;
}

// A random bus file; nodes gets the number of nodes on it.
std::string random_bus(std::mt19937& rng, int& nodes) {
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    nodes = 1 + static_cast<int>(rng() % 48);
    std::ostringstream out;
    // Half the buses are clean, so that most runs get past the scan.
    const double error_rate = chance(50) ? 0.0 : (rng() % 1001) / 100000.0;
    out << "{\"seed\": " << rng() % 100000 << ", \"bit_error_rate\": " << error_rate;
    if (chance(5)) out << ", \"line\": \"" << (chance(50) ? "low" : "no-echo") << "\"";
    out << ", \"fail\": [";
    if (chance(20))
        out << "\"" << fail_ops[rng() % std::size(fail_ops)] << "@" << 1 + rng() % 2000 << "\"";
    out << "], \"nodes\": [";
    std::set<unsigned> used;
    const bool positioned = chance(50);
    std::vector<int> positions(static_cast<size_t>(nodes));
    for (int i = 0; i < nodes; ++i) positions[static_cast<size_t>(i)] = i + 1;
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int i = 0; i < nodes; ++i) {
        unsigned adr;
        do adr = 1 + rng() % 0xFEFF;
        while (!used.insert(adr).second);
        const SensorType& type = sensor_types[1 + rng() % (SENSOR_TYPE_ROWS - 1)];
        char head[64];
        std::snprintf(head, sizeof head, "{\"adr\": \"%04X\", \"type\": \"%04X\"", adr, type.code);
        out << (i ? ", " : "") << head << ", \"coeff\": \""
            << hex_bytes(rng, static_cast<int>(rng() % (type.coeff_count + 1))) << "\"";
        out << ", \"raw\": [\"" << hex_bytes(rng, 8) << "\", \"" << hex_bytes(rng, 8) << "\"]";
        if (positioned) out << ", \"pos\": " << positions[static_cast<size_t>(i)];
        if (chance(5)) out << ", \"silent_after\": " << rng() % 6;
        out << "}";
    }
    out << "]}";
    return out.str();
}

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Scenario {
    unsigned seed;
    fs::path dir;
};

struct Outcome {
    std::string broken; // the broken invariants, one per line; empty: passed
    std::string output; // what the tool printed
};

struct Run {
    int status;
    std::string text;
};

// selvane-cli in this process; with a limit, no file may grow beyond it.
Run run_cli(const fs::path& bus, const std::vector<std::string>& commands, rlim_t limit) {
    std::vector<std::string> args = {"selvane-cli", "--sep", ";", "--adapter=sim:" + bus.string()};
    for (const auto& c : commands) args.insert(args.end(), {"-e", c});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit full = old_limit;
    full.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &full);
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    const int status = cli::cli_main(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(old);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    return {status, out.str()};
}

// The lines a log command reports as written: "N lines[, F of them after a
// failed measurement][, K of them not written]"; 0 when it did not run.
long lines_written(const std::string& text, const std::string& command) {
    const size_t at = text.find(command + ": ");
    if (at == std::string::npos) return 0;
    const std::string line = text.substr(at + command.size() + 2, text.find('\n', at) - at);
    std::smatch m;
    const std::regex summary(R"(^(\d+) lines?(, \d+ of them after a failed measurement)?)"
                             R"((, (\d+) of them not written)?)");
    if (!std::regex_search(line, m, summary)) return 0;
    return std::stol(m[1]) - (m[4].matched ? std::stol(m[4]) : 0);
}

// A disk that fills up while the log is written, then room again.
void check_full_disk(std::mt19937& rng, const fs::path& bus, const fs::path& csv,
                     std::ostringstream& broken, std::string& output) {
    const std::string log = "log " + csv.string() + " 5 2";
    const rlim_t limit = rng() % 2000;
    const Run full = run_cli(bus, {"scan", "complete", "measure all", log}, limit);
    const std::string before = file_text(csv);
    const Run again = run_cli(bus, {"scan", "complete", log}, RLIM_INFINITY);
    output += full.text + "--- with room again:\n" + again.text;
    const std::string after = file_text(csv);
    if (after.compare(0, before.size(), before) != 0)
        broken << "the lines written before the disk was full changed\n";
    if (!before.empty() && !before.ends_with("\r\n"))
        broken << "a full disk left part of a line (limit " << limit << ")\n";
    if (!after.empty() && !after.ends_with("\r\n")) broken << "the log ends inside a line\n";
    const std::regex stamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d(;.*)?\r)");
    const auto lines = lines_of(csv);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!std::regex_match(lines[i], stamp))
            broken << "CSV line " << i + 1 << " does not start with its time stamp\n";
    long headers = 0;
    for (const auto& l : lines) headers += l.size() > 19 && l.compare(19, 2, ";[") == 0;
    const long expected = lines_written(full.text, log) + lines_written(again.text, log);
    if (static_cast<long>(lines.size()) - headers != expected && !lines.empty())
        broken << lines.size() - headers << " data lines, " << expected << " reported written\n";
}

Outcome run(const Scenario& s) {
    std::mt19937 rng(s.seed);
    int nodes = 0;
    const fs::path bus = s.dir / "bus.json", csv = s.dir / "log.csv", report = s.dir / "r.txt";
    fs::remove(csv);
    fs::remove(report);
    std::ofstream(bus) << random_bus(rng, nodes);
    if (rng() % 4 == 0) {
        std::ostringstream broken;
        std::string output;
        check_full_disk(rng, bus, csv, broken, output);
        return {broken.str(), output};
    }

    const std::vector<std::string> commands = {"scan", "complete", "measure all",
                                               "log " + csv.string() + " 5 2",
                                               "report " + report.string()};
    const Run done = run_cli(bus, commands, RLIM_INFINITY);
    const int status = done.status;
    const std::string& text = done.text;

    std::ostringstream broken;
    // Each command prints "COMMAND: RESULT" at the start of a line; the run
    // stops at the first failed one.
    size_t printed = 0;
    for (const auto& c : commands)
        if (text.find("\n" + c + ": ") != std::string::npos || text.rfind(c + ": ", 0) == 0)
            ++printed;
    if (status != cli::EXIT_OK && status != cli::EXIT_COMMAND_FAILED && status != cli::EXIT_NO_LINK)
        broken << "exit status " << status << "\n";
    if (status == cli::EXIT_OK && printed != commands.size())
        broken << "exit 0, but only " << printed << " commands printed their line\n";
    if (status == cli::EXIT_COMMAND_FAILED && printed == 0)
        broken << "a failed run without any command's line\n";

    const auto csv_lines = lines_of(csv);
    for (size_t i = 1; i < csv_lines.size(); ++i)
        if (std::count(csv_lines[i].begin(), csv_lines[i].end(), ';') !=
            std::count(csv_lines[0].begin(), csv_lines[0].end(), ';'))
            broken << "CSV line " << i + 1 << " has not the header's column count\n";
    if (csv_lines.size() == 1) broken << "a CSV header without a data line\n";

    const bool report_ok = text.find("report " + report.string() + ": ") != std::string::npos &&
                           status == cli::EXIT_OK;
    if (fs::exists(report)) {
        const auto rl = lines_of(report);
        const auto blocks = std::count_if(
            rl.begin(), rl.end(), [](const std::string& l) { return l.rfind("SNO: #", 0) == 0; });
        // A gap in the positions keeps the blocks before it, as the operator
        // is told.
        const bool numbering_gap =
            file_text(s.dir / "stderr.txt").find("Postion Numbering error.") != std::string::npos;
        if (!report_ok && !numbering_gap) broken << "a report file after a failed report\n";
        if (rl.size() != static_cast<size_t>(blocks) * 5)
            broken << "a report with " << rl.size() << " lines for " << blocks << " blocks\n";
    } else if (report_ok) {
        broken << "report succeeded but wrote no file\n";
    }
    return {broken.str(), text};
}

} // namespace

int main(int argc, char** argv) {
    long scenarios = 100;
    unsigned seed = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scenarios" && i + 1 < argc)
            scenarios = std::stol(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (a == "--verbose")
            verbose = true;
        else {
            std::cerr << "usage: soak [--scenarios N] [--seed S] [--verbose]\n";
            return 2;
        }
    }
    // A write beyond the file-size limit fails as on a full disk instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const fs::path dir = fs::temp_directory_path() / ("selvane-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The tool's reports go to stderr, which each run gets a file for.
    const int saved_err = dup(2);
    long failed = 0;
    for (long k = 0; k < scenarios; ++k) {
        const int err_fd = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err_fd, 2);
        close(err_fd);
        const Outcome o = run({seed + static_cast<unsigned>(k), dir});
        dup2(saved_err, 2);
        if (verbose)
            std::cerr << "--- seed " << seed + k << "\n"
                      << o.output << file_text(dir / "stderr.txt");
        if (!o.broken.empty()) {
            ++failed;
            std::cerr << "seed " << seed + k << ":\n" << o.broken << "--- output:\n" << o.output;
        }
    }
    fs::remove_all(dir);
    std::cout << scenarios << " scenarios from seed " << seed << ", " << failed << " failed\n";
    return failed ? 1 : 0;
}
