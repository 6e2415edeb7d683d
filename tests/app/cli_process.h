#pragma once

// Programs of the project run as processes of their own, as a service
// manager or an operator would run them, and the service manager's end of
// the notify socket.

#include <string>
#include <sys/types.h>
#include <vector>

namespace selvane::test {

// Starts argv with stdout to /dev/null and stderr into err_file; env is the
// whole environment (this process's when null).
pid_t spawn_program(const std::vector<std::string>& argv, const std::string& err_file,
                    const std::vector<std::string>* env = nullptr);
// Waits for the process to end: its exit status, -1 when it did not exit.
int wait_exit(pid_t pid);
// This process's environment with extra variables ahead of it.
std::vector<std::string> environment_with(const std::vector<std::string>& extra);
std::string file_text(const std::string& path);

// A datagram socket at path, as NOTIFY_SOCKET names it.
class NotifyListener {
  public:
    explicit NotifyListener(const std::string& path);
    ~NotifyListener();
    NotifyListener(const NotifyListener&) = delete;
    NotifyListener& operator=(const NotifyListener&) = delete;
    // The next message, waiting up to 20 s (a stuck program fails the
    // test instead of hanging it); empty after that.
    std::string next();
    // The messages that have arrived, without waiting.
    std::vector<std::string> received();

  private:
    std::string path_;
    int fd_ = -1;
};

} // namespace selvane::test
