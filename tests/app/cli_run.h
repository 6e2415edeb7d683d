#pragma once

// Runs selvane-cli in the test process on a simulated bus file of the test's
// own directory, capturing what it prints.

#include "app/cli/cli_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace selvane::test {

struct CliRun {
    int status;
    std::string out, err;
};

class CliRunTest : public ::testing::Test {
  protected:
    CliRunTest() {
        dir = std::filesystem::temp_directory_path() /
              ("selvane-cli-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    ~CliRunTest() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // --adapter=sim:DIR/bus.json first, then args.
    CliRun run(std::vector<std::string> args) {
        args.insert(args.begin(), {"selvane-cli", "--adapter=sim:" + path("bus.json")});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = cli::cli_main(static_cast<int>(argv.size()), argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }

    std::filesystem::path dir;
};

} // namespace selvane::test
