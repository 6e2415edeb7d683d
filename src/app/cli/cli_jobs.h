#pragma once

#include "engine/job_runner.h"

#include <ostream>

namespace selvane::cli {

// Runs jobs on the engine's worker as the progress dialog does, printing the
// terminal lines as the job writes them; Ctrl-C cancels the job.
class CliJobRunner final : public JobRunner {
  public:
    explicit CliJobRunner(std::ostream& out) : out_(out) {}
    int run_job(int cmd) override;

  private:
    std::ostream& out_;
};

} // namespace selvane::cli
