#pragma once

// selvane-cli run in-process on a simulated bus file of the test's own.

#include "app/cli/cli_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace selvane::test {

namespace fs = std::filesystem;
using namespace selvane::cli;

struct CliRun {
    int status;
    std::string out, err;
};

class CliTest : public ::testing::Test {
  protected:
    CliTest() {
        dir = fs::temp_directory_path() /
              ("selvane-cli-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        fs::create_directories(dir);
        write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"},
                                        {"adr": "0042", "registers": {"1082": "07"}}]})");
    }
    ~CliTest() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    CliRun run(std::vector<std::string> args) {
        args.insert(args.begin(), "selvane-cli");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = cli_main(static_cast<int>(argv.size()), argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }

    std::string sim() { return "--adapter=sim:" + (dir / "bus.json").string(); }

    fs::path dir;
};

} // namespace selvane::test
