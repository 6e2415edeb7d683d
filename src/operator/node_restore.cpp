#include "operator/node_restore.h"

#include "diag/cp1252.h"
#include "engine/engine.h"
#include "engine/sensor_types.h"
#include "operator/complete_node_data.h"
#include "operator/user_params_edit.h"

#include <cstdio>
#include <cstring>

namespace selvane {

namespace {

int table_index(int adr) {
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
        if (bk_bustarn.knoten[i].adr == adr) return i;
    return -1;
}

std::string byte_change(size_t i, uint8_t from, uint8_t to) {
    char text[40];
    std::snprintf(text, sizeof text, "coeff[%zu] %02X -> %02X", i, from, to);
    return text;
}

std::vector<std::string> differences(const NodeRecord& n, const BackupNode& saved) {
    std::vector<std::string> changes;
    if (n.user_pos != saved.pos)
        changes.push_back("pos " + std::to_string(n.user_pos) + " -> " + std::to_string(saved.pos));
    if (saved.descr != n.user_descr)
        changes.push_back("descr '" + cp1252_to_utf8(n.user_descr) + "' -> '" +
                          cp1252_to_utf8(saved.descr) + "'");
    for (size_t i = 0; i < saved.coeff.size(); ++i)
        if (n.coeff[i] != saved.coeff[i])
            changes.push_back(byte_change(i, n.coeff[i], saved.coeff[i]));
    return changes;
}

bool user_differs(const NodeRecord& n, const BackupNode& saved) {
    return n.user_pos != saved.pos || saved.descr != n.user_descr;
}

bool coeff_differs(const NodeRecord& n, const BackupNode& saved) {
    return std::memcmp(n.coeff, saved.coeff.data(), saved.coeff.size()) != 0;
}

// After a failed write the node's data are read again before their next use,
// as after a failed transfer of the dialogs.
int write_failed(NodeRecord& n, int result) {
    n.user_rd_flag = 0;
    n.coeff_rd_flag = 0;
    return result;
}

// Writes what differs of node index; the first failing job's result.
int write_differences(JobRunner& runner, int index, const BackupNode& saved) {
    NodeRecord& n = bk_bustarn.knoten[index];
    if (user_differs(n, saved)) {
        NodeRecord copy = n;
        if (user_params_transfer(copy, saved.pos, saved.descr) == EditOutcome::Stored) {
            const int r = runner.run_job(BK_CMD_WRITE_USER, index);
            if (r != BK_RC_OK) return write_failed(n, r);
        }
    }
    if (!coeff_differs(n, saved)) return BK_RC_OK;
    const int count = static_cast<int>(saved.coeff.size());
    if (n.coeff_rd_flag != count) {
        // Only coefficients read completely with the present type may be written.
        const int r = runner.run_job(BK_CMD_READ_COEFF, index);
        if (r != BK_RC_OK) return r;
    }
    std::memcpy(n.coeff, saved.coeff.data(), saved.coeff.size());
    const int r = runner.run_job(BK_CMD_WRITE_COEFF, index);
    return r == BK_RC_OK ? r : write_failed(n, r);
}

RestoreResult restore_at(JobRunner& runner, int index, const BackupNode& saved, bool dry_run,
                         RestoreResult result) {
    JobOperation restoring(runner, 2);
    result.job_result =
        CompleteNodeData(runner, COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, index);
    if (result.job_result != BK_RC_OK) {
        result.status = RestoreStatus::ReadFailed;
        return result;
    }
    const NodeRecord& n = bk_bustarn.knoten[index];
    if (n.typ != saved.typ) {
        result.status = RestoreStatus::OtherType;
        result.changes.push_back(std::to_string(n.typ) + " on the bus, " +
                                 std::to_string(saved.typ) + " saved");
        return result;
    }
    result.changes = differences(n, saved);
    if (result.changes.empty()) return result;
    if (dry_run) {
        result.status = RestoreStatus::Differs;
        return result;
    }
    result.job_result = write_differences(runner, index, saved);
    result.status =
        result.job_result == BK_RC_OK ? RestoreStatus::Restored : RestoreStatus::WriteFailed;
    return result;
}

} // namespace

const char* restore_status_word(RestoreStatus status) {
    switch (status) {
    case RestoreStatus::Unchanged: return "unchanged";
    case RestoreStatus::Restored: return "restored";
    case RestoreStatus::Differs: return "differs";
    case RestoreStatus::NotOnBus: return "not on the bus";
    case RestoreStatus::OtherType: return "other type";
    case RestoreStatus::ReadFailed: return "read failed";
    case RestoreStatus::WriteFailed: return "write failed";
    }
    return "?";
}

std::string RestoreResult::text() const {
    std::string text = restore_status_word(status);
    if (status == RestoreStatus::ReadFailed || status == RestoreStatus::WriteFailed)
        text += " (" + std::to_string(job_result) + ")";
    if (!changes.empty()) {
        text += ":";
        for (const std::string& change : changes) text += " " + change + ";";
        text.pop_back();
    }
    return text;
}

RestoreResult restore_node(JobRunner& runner, const BackupNode& saved, int target_adr,
                           bool dry_run) {
    RestoreResult result;
    result.adr = target_adr;
    const int index = table_index(target_adr);
    if (index < 0) {
        result.status = RestoreStatus::NotOnBus;
        return result;
    }
    return restore_at(runner, index, saved, dry_run, result);
}

} // namespace selvane
