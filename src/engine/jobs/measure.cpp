#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "diag/report.h"
#include "diag/term.h"
#include "engine/conversion/convert_measurement.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

namespace selvane {

namespace {

// One trigger reaches every node, so the slowest type on the bus sets the
// pulse even when only one node is read. Clears every node's values and
// counts the wanted ones.
int prepare_cycle(int sel, int& longest_ms) {
    BusTarn& t = bk_bustarn;
    int wanted = 0;
    longest_ms = 0;
    for (int j = 0; j < t.anz_knoten; ++j) {
        NodeRecord& n = t.knoten[j];
        n.n_values = 0;
        if (n.typ_index > 0 && sensor_types[n.typ_index].meas_ms > longest_ms)
            longest_ms = sensor_types[n.typ_index].meas_ms;
        if (sel < 0 || sel == j) ++wanted;
    }
    return wanted;
}

int read_node(int j) {
    NodeRecord& n = bk_bustarn.knoten[j];
    const int rc = sensor_types[n.typ_index].read_kind;
    ERR_ASSERT_AS(rc == 0 || rc == 8 || rc == 6, "rc==0 || rc==8 || rc==6");
    if (bus_read(static_cast<int16_t>(n.adr), rc, n.raw) != 0) {
        term_printf("*** ERROR: READ ERROR! No. %d, Adr. %04X ***\n", j, n.adr);
        return BK_RC_ERROR;
    }
    convert_measurement(j, CONV_TERMINAL);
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

    job.print("Measure %d Sensors (%d msec)\n", wanted, longest_ms);
    job.progress(10);
    bus_trigger(0, BUS_KIND_TRIGGER, 0, longest_ms + 100);
    job.progress(20);

    for (int j = 0; j < t.anz_knoten; ++j) {
        job.progress(j * 80 / t.anz_knoten + 20);
        if (!job.still_wanted()) return job.cancelled();
        if (sel >= 0 && sel != j) continue;
        if (read_node(j) != BK_RC_OK) return BK_RC_ERROR;
    }
    job.print("OK\n");
    measured_flag = 1;
    return BK_RC_OK;
}

} // namespace selvane
