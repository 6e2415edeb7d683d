#pragma once

// The node table: everything the engine knows about the nodes on the bus.
// The worker writes it only while it runs a job; the operator interface reads
// and edits it only while no job runs, so it needs no lock.

#include "engine/reading.h"

#include <cstdint>

namespace selvane {

constexpr int BK_MAX_NODES = 48;
constexpr int BK_DESCR_LEN = 16;
constexpr int BK_MAX_COEFF = 64;
constexpr int BK_RAW_LEN = 8;

// The address of a node that was never initialised.
constexpr int BK_ADR_NEW = 0xFFFF;

struct NodeRecord {
    int32_t adr;                       // bus address (16-bit value)
    int32_t typ;                       // type code, -1 while unknown
    int32_t adr_old;                   // address before an address change
    int32_t typ_old;                   // type before a type change
    int32_t typ_index;                 // catalogue row of typ, 0 when unknown
    int32_t user_rd_flag;              // 1 once position and description were read
    int32_t pos_changed;               // the operator changed the position
    int32_t user_pos;                  // signed 16-bit value
    int32_t descr_changed;             // the operator changed the description
    char user_descr[BK_DESCR_LEN + 1]; // Windows-1252, zero-terminated
    int32_t coeff_rd_flag;             // coefficient bytes of the last complete read
    uint8_t coeff[BK_MAX_COEFF];       // 0xFF: erased
    uint8_t raw[BK_RAW_LEN];           // data bytes of the last measurement the node answered
    // The last reading the node gave, converted from raw (without its
    // terminal lines, which the measurement printed), and when: wall time in
    // milliseconds since 1970 (0 before the first). A node that did not
    // answer a later read keeps it, marked stale.
    Reading reading;
    int64_t reading_ms;
    int32_t stale;          // 1 while the node has not answered since its reading
    uint32_t reading_cycle; // the measurement cycle that last read (or tried to read) the node
};

struct BusTarn {
    int32_t sel_index;  // selected node, -1 for none (or all, for a measurement)
    int32_t anz_knoten; // valid records in knoten
    NodeRecord knoten[BK_MAX_NODES];
    uint32_t cycles; // measurement cycles started, numbering them from 1
};

extern BusTarn bk_bustarn;

// 1 once a measurement cycle completed; the scan buttons clear it, and the
// node report is refused without it.
extern int measured_flag;

// Empties the table and clears measured_flag, as at program start.
void bk_bustarn_reset();
// The record at sel_index; the selection must lie inside the table.
NodeRecord& bk_selected();
// After an address or type change of the selected node: looks its catalogue
// row up again and sorts the table by address, keeping the selection on it.
void resort_nodes();

} // namespace selvane
