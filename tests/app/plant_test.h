#pragma once

// A bus of two nodes for the plant's systems to take readings from: a
// temperature node and a humidity node whose humidity word reads FFFF (a
// sensor error), a logger on it as a process of its own, and the values
// "measure all" prints for them.

#include "cli_process.h"
#include "cli_run.h"
#include "plant_servers.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

namespace selvane::test {

class PlantTest : public CliRunTest {
  protected:
    PlantTest() {
        write("bus.json", R"({"nodes": [
            {"adr": "1234", "type": "0100", "pos": 3, "descr": "Tank", "raw": "D0 84"},
            {"adr": "0788", "type": "0400", "pos": 4, "descr": "Office", "raw": "90 65 FF FF"}]})");
    }
    ~PlantTest() override {
        for (pid_t pid : loggers_) terminate(pid);
    }

    // The values of "measure all" by address, as its JSON output gives them.
    std::map<std::string, nlohmann::json> measured_values() {
        auto r = run({"--format", "json", "-e", "scan", "-e", "measure all"});
        std::map<std::string, nlohmann::json> values;
        for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
            const auto j = nlohmann::json::parse(r.out.substr(at, end - at));
            if (j["command"] == "measure")
                for (const auto& n : j["nodes"]) values[n["adr"]] = n["values"];
        }
        return values;
    }

    // selvane-cli logging every 5 s of virtual time, 50 ms of real time,
    // with args; its stderr goes to err.txt, stdout to out_file.
    pid_t spawn_logger(std::vector<std::string> args, const std::string& out_file = {}) {
        args.insert(args.begin(),
                    {SELVANE_CLI_PATH, "--adapter=sim:" + path("bus.json"), "--pace", "0.01"});
        for (const char* a : {"-e", "scan", "-e"}) args.push_back(a);
        args.push_back("log " + path("x.csv") + " 5 0");
        const pid_t pid = spawn_program(args, path("err.txt"), nullptr, out_file);
        loggers_.push_back(pid);
        return pid;
    }

    long csv_lines() {
        std::ifstream in(path("x.csv"));
        return static_cast<long>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }

    // Waits until the CSV file has grown by n lines, at most timeout.
    bool csv_grows(long n, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        const long target = csv_lines() + n;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (csv_lines() < target && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return csv_lines() >= target;
    }

    std::string text_of(const std::string& name) { return file_text(path(name)); }

  private:
    std::vector<pid_t> loggers_;
};

} // namespace selvane::test
