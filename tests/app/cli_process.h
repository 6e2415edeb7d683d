#pragma once

// selvane-cli as a process of its own, for what one process cannot show:
// a broker seen from outside, a file shared by several runs at once.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace selvane::test {

// Starts selvane-cli with args; its stdout goes to /dev/null, its stderr
// into err_file (/dev/null when empty). -1 when it could not be started.
inline pid_t spawn_cli_process(std::vector<std::string> args, const std::string& err_file = {}) {
    args.insert(args.begin(), SELVANE_CLI_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, err_file.empty() ? "/dev/null" : err_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Waits for pid, after sending it signal unless that is 0; its exit status,
// or -1 when it did not exit by itself.
inline int cli_process_status(pid_t pid, int signal = 0) {
    if (signal != 0) kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace selvane::test
