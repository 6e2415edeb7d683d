#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "diag/report.h"
#include "diag/term.h"
#include "engine/conversion/convert_measurement.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "link/clock.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace selvane {

namespace {

// One trigger reaches every node, so the slowest type on the bus sets the
// pulse even when only one node is read. Counts the wanted nodes; the
// readings of the others stay as they are.
int prepare_cycle(int sel, int& longest_ms) {
    BusTarn& t = bk_bustarn;
    int wanted = 0;
    longest_ms = 0;
    for (int j = 0; j < t.anz_knoten; ++j) {
        const NodeRecord& n = t.knoten[j];
        if (n.typ_index > 0 && sensor_types[n.typ_index].meas_ms > longest_ms)
            longest_ms = sensor_types[n.typ_index].meas_ms;
        if (sel < 0 || sel == j) ++wanted;
    }
    return wanted;
}

void print_lines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        term_printf("%.*s\n", static_cast<int>(std::min(end, text.size())), text.data());
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

int64_t wall_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               clock().wall_time().time_since_epoch())
        .count();
}

// A node that does not answer keeps its last reading and raw bytes, marked stale.
int read_node(int j, uint32_t cycle) {
    NodeRecord& n = bk_bustarn.knoten[j];
    const int rc = sensor_types[n.typ_index].read_kind;
    ERR_ASSERT_AS(rc == 0 || rc == 8 || rc == 6, "rc==0 || rc==8 || rc==6");
    n.reading_cycle = cycle;
    uint8_t raw[BK_RAW_LEN] = {};
    if (bus_read(static_cast<int16_t>(n.adr), rc, raw) != 0) {
        n.stale = 1;
        term_printf("*** ERROR: READ ERROR! No. %d, Adr. %04X ***\n", j, n.adr);
        return BK_RC_ERROR;
    }
    std::copy(raw, raw + BK_RAW_LEN, n.raw);
    Reading r = convert_measurement({n.typ, n.adr, j, n.raw, n.coeff, n.coeff_rd_flag});
    print_lines(r.lines);
    // The lines have gone to the terminal; the record keeps the values, and
    // so owns no memory that ending the program would free under a worker
    // that is still stuck in the driver.
    r.lines = std::string();
    n.reading = std::move(r);
    n.reading_ms = wall_ms();
    n.stale = 0;
    return BK_RC_OK;
}

} // namespace

// Measures the selected node, or every node when the selection is -1.
int bk_measure(JobContext& job) {
    BusTarn& t = bk_bustarn;
    bus_reset();
    const int sel = t.sel_index;
    int longest_ms = 0;
    const int wanted = prepare_cycle(sel, longest_ms);
    if (wanted == 0) return job.fail("*** ERROR: NO SENSORS! ***\n");
    const uint32_t cycle = ++t.cycles;

    job.print("Measure %d Sensors (%d msec)\n", wanted, longest_ms);
    job.progress(10);
    bus_trigger(0, BUS_KIND_TRIGGER, 0, longest_ms + 100);
    job.progress(20);

    for (int j = 0; j < t.anz_knoten; ++j) {
        job.progress(j * 80 / t.anz_knoten + 20);
        if (!job.still_wanted()) return job.cancelled();
        if (sel >= 0 && sel != j) continue;
        if (read_node(j, cycle) != BK_RC_OK) return BK_RC_ERROR;
    }
    job.print("OK\n");
    measured_flag = 1;
    return BK_RC_OK;
}

} // namespace selvane
