#include "operator/node_report.h"

#include "diag/report.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "operator/file_writes.h"
#include "operator/own_file.h"
#include "operator/settings.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace selvane {

namespace {

std::string file_name_of(int adr) {
    char name[16];
    std::snprintf(name, sizeof name, "%04X.txt", adr);
    return name;
}

std::string block_of(const NodeRecord& n) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "SNO: #%04X\r\nTyp: <%s>\r\nPos: %i\r\nDescr: <%s>\r\n"
                  "----------------------\r\n",
                  n.adr, sensor_types[n.typ_index].name, n.user_pos, n.user_descr);
    return text;
}

// The first node in table order at position pos, or -1.
int node_at_position(int pos) {
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
        if (bk_bustarn.knoten[i].user_pos == pos) return i;
    return -1;
}

} // namespace

// With every position given but none at 1, and with an empty table, the
// first node's address or "report.txt" stand in.
ReportPlan report_plan() {
    const BusTarn& t = bk_bustarn;
    int positioned = 0, first = -1;
    for (int i = 0; i < t.anz_knoten; ++i) {
        if (t.knoten[i].user_pos > 0) ++positioned;
        if (t.knoten[i].user_pos == 1) first = i;
    }
    ReportPlan plan;
    plan.by_position = positioned == t.anz_knoten;
    if (!plan.by_position || first < 0) first = t.anz_knoten > 0 ? 0 : -1;
    plan.proposed_name = first < 0 ? "report.txt" : file_name_of(t.knoten[first].adr);
    return plan;
}

namespace {

// The blocks, up to the first position without a node; complete says
// whether every node got its block.
std::string report_blocks(const ReportPlan& plan, bool& complete) {
    std::string text;
    complete = true;
    for (int k = 0; k < bk_bustarn.anz_knoten; ++k) {
        const int i = plan.by_position ? node_at_position(k + 1) : k;
        if (i < 0) {
            complete = false;
            break;
        }
        text += block_of(bk_bustarn.knoten[i]);
    }
    return text;
}

// A report begins with the block of a node: "SNO: #" and four hexadecimal digits.
bool report_is_ours(std::string_view head) {
    if (!head.starts_with("SNO: #") || head.size() < 12) return false;
    for (size_t i = 6; i < 10; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(head[i]))) return false;
    return head.substr(10, 2) == "\r\n";
}

// Only an earlier report (or an empty file) is replaced.
bool may_replace(const std::string& path) {
    switch (existing_file(path, report_is_ours)) {
    case ExistingFile::Missing:
    case ExistingFile::Empty:
    case ExistingFile::Ours: return true;
    case ExistingFile::Foreign:
        err_report(ERR_ERROR, "File '%s' is not a Selvane node report: it is left as it is",
                   path.c_str());
        return false;
    case ExistingFile::NotRegular:
    case ExistingFile::Unreadable: break;
    }
    err_report(ERR_ERROR, "File not created!");
    return false;
}

} // namespace

// The report replaces the file only once it is on the disk entirely, so a
// full disk cannot cost the operator the report written before.
bool write_node_report(const std::string& path, const ReportPlan& plan) {
    if (!may_replace(path)) return false;
    bool complete = true;
    const std::string text = report_blocks(plan, complete);
    if (replace_file(path, text) != 0) {
        err_report(ERR_ERROR, "File not created!");
        return false;
    }
    if (!complete) {
        err_report(ERR_INFO, "Postion Numbering error.");
        return false;
    }
    return true;
}

bool make_node_report(const ChooseReportFile& choose) {
    if (measured_flag == 0) {
        err_report(ERR_INFO, "First click on Measure all...");
        return false;
    }
    const ReportPlan plan = report_plan();
    auto chosen = choose(path_join(op_settings.report_dir, plan.proposed_name));
    if (!chosen) {
        err_report(ERR_INFO, "Report canceled");
        return false;
    }
    op_settings.report_dir = dir_part(*chosen);
    return write_node_report(*chosen, plan);
}

} // namespace selvane
