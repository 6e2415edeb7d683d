#pragma once

#include "engine/job_runner.h"

#include <ostream>

namespace selvane::cli {

// Runs jobs on the engine's worker as the progress dialog does, printing the
// terminal lines as the job writes them; Ctrl-C cancels the job and the
// operation it belongs to.
class CliJobRunner final : public JobRunner {
  public:
    explicit CliJobRunner(std::ostream& out) : out_(out) {}

  protected:
    int wait_job(int cmd, int node) override;
    bool cancel_asked() const override;
    void terminal_written() override;

  private:
    void print(const char* line);
    std::ostream& out_;
};

} // namespace selvane::cli
