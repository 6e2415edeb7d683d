#include "bus/bus_bits.h"
#include "engine/jobs/job_support.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"

#include <cstdint>

namespace selvane {

namespace {

int descr_progress(int i) {
    return (i * 100 + 300) / 18;
}

// Reads up to 16 characters into the record; false when a read failed.
bool read_descr(JobContext& job, NodeRecord& n) {
    for (int i = 0; i < BK_DESCR_LEN; ++i) {
        int c = read_reg(n.adr, REG_USER_DESCR + i);
        job.progress(descr_progress(i));
        if (c < 0) return false;
        if (ends_descr(static_cast<uint8_t>(c))) {
            n.user_descr[i] = '\0';
            return true;
        }
        n.user_descr[i] = static_cast<char>(c);
    }
    n.user_descr[BK_DESCR_LEN] = '\0';
    return true;
}

// Writes the description up to its end. A shorter text than the node held
// is closed with an erased register, so a read gives back what was written.
bool write_descr(JobContext& job, const NodeRecord& n) {
    int i = 0;
    for (; i < BK_DESCR_LEN; ++i) {
        auto c = static_cast<uint8_t>(n.user_descr[i]);
        if (ends_descr(c)) break;
        if (write_reg(n.adr, REG_USER_DESCR + i, c) != 0) return false;
        job.progress(descr_progress(i));
    }
    return i == BK_DESCR_LEN || write_reg(n.adr, REG_USER_DESCR + i, REG_ERASED) == 0;
}

} // namespace

int bk_read_user(JobContext& job) {
    NodeRecord& n = bk_selected();
    bus_reset();
    job.print("Read User.Position of Adr. %04X\n", n.adr);
    int high = read_reg(n.adr, REG_USER_POS_H);
    job.progress(5);
    int low = -1;
    if (high >= 0) {
        low = read_reg(n.adr, REG_USER_POS_L);
        job.progress(11);
    }
    if (low < 0) return job.fail("*** ERROR: READ ERROR! ***\n");
    n.user_pos = static_cast<int16_t>(high * 256 + low);
    job.print("User.Position = %d (.dec)\n", n.user_pos);
    n.pos_changed = 0;

    job.print("Read User.Description of Adr. %04X\n", n.adr);
    if (!read_descr(job, n)) return job.fail("*** ERROR: READ ERROR! ***\n");
    job.print("User.Description = '%s'\n", n.user_descr);
    n.user_rd_flag = 1;
    return BK_RC_OK;
}

int bk_write_user(JobContext& job) {
    NodeRecord& n = bk_selected();
    bus_reset();
    job.print("Write User.Position of Adr. %04X = %d (dez.)\n", n.adr, n.user_pos);
    int r = write_reg(n.adr, REG_USER_POS_H, n.user_pos >> 8);
    job.progress(5);
    if (r == 0) {
        r = write_reg(n.adr, REG_USER_POS_L, n.user_pos);
        job.progress(11);
    }
    if (r != 0) return job.fail("*** ERROR: WRITE ERROR! ***\n");
    n.pos_changed = 0;

    job.print("Write User.Description of Adr. %04X = '%s'\n", n.adr, n.user_descr);
    if (!write_descr(job, n)) return job.fail("*** ERROR: WRITE ERROR! ***\n");
    n.descr_changed = 0;
    job.print("OK\n");
    return BK_RC_OK;
}

} // namespace selvane
