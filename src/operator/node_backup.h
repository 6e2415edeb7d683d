#pragma once

// The node backup file: every node's address, type, user parameters and
// coefficient bytes, saved to be put back onto the same nodes or onto a
// replacement. A JSON file, checked completely before anything of it is used.

#include "engine/node_reading.h"
#include "engine/node_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

constexpr const char* BACKUP_FORMAT = "selvane-node-backup";
constexpr int BACKUP_VERSION = 1;

struct BackupNode {
    int adr = 0;
    int typ = 0;
    int pos = 0;
    std::string descr;          // Windows-1252, at most 16 characters
    std::vector<uint8_t> coeff; // as many as the type keeps
    // The node's last reading when the backup was taken, written for the
    // record and never read back.
    std::optional<NodeReading> reading = std::nullopt;
};

struct NodeBackup {
    std::string time;    // ISO 8601 with offset
    std::string adapter; // the adapter setting it was read through
    std::string bus;     // the bus id; empty in a file from before buses had names
    std::vector<BackupNode> nodes;

    const BackupNode* find(int adr) const;
};

// The nodes of the table, on the run's bus; every node must have its type,
// user data and coefficients read.
NodeBackup backup_from_table(const std::string& adapter, const std::string& time);

std::string backup_to_text(const NodeBackup& backup);
// Nothing, and why in error, for a file that is not a complete backup of
// this format and version. The parse takes time in proportion to the text,
// and asks stop now and then whether to give up ("interrupted").
std::optional<NodeBackup> backup_from_text(const std::string& text, std::string& error,
                                           const std::function<bool()>& stop = {});
// Whether head, the first bytes of a file, are those of a backup.
bool backup_is_ours(std::string_view head);

// Replaces path with the backup (see replace_file): a failure leaves the old
// file or none, never half a file. A file at path that is not a backup is
// refused and left as it is.
bool write_backup_file(const std::string& path, const NodeBackup& backup, std::string& error);
std::optional<NodeBackup> read_backup_file(const std::string& path, std::string& error,
                                           const std::function<bool()>& stop = {});

} // namespace selvane
