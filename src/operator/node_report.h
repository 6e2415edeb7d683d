#pragma once

// The node report: one block per node with its address (as serial number),
// type name, user position and description, in position order when every
// node has a position, else in table order. Written from the node table
// alone, after a measurement of all nodes has completed every node's data.

#include <functional>
#include <optional>
#include <string>

namespace selvane {

struct ReportPlan {
    bool by_position = false;
    std::string proposed_name; // "%04X.txt"
};

ReportPlan report_plan();

// Writes the report; false after "File not created!" (error),
// "Postion Numbering error." (information, the blocks before the gap stay),
// or when path holds a file that is not a report (error; the file is left
// as it is). An earlier report at path is replaced.
bool write_node_report(const std::string& path, const ReportPlan& plan);

// Offered the proposed path, gives the chosen one, or nothing when the
// operator cancelled.
using ChooseReportFile = std::function<std::optional<std::string>(const std::string& proposed)>;

// The whole "Report erstellen": refuses without a measurement, proposes the
// file in the report directory, moves the report directory to the chosen
// file's, and writes. True when the whole report was written.
bool make_node_report(const ChooseReportFile& choose);

} // namespace selvane
