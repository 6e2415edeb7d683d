#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "diag/sound.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"
#include "link/clock.h"

#include <cstdint>

namespace selvane {

namespace {

bool answers(uint32_t lower, uint32_t upper) {
    return bus_search(0, static_cast<int16_t>(lower), static_cast<int16_t>(upper)) == 0;
}

// Binary search over the address space, lower half first. A level where both
// halves answered is marked in the pending mask so the search can climb back
// to it for the upper half once the lower one is exhausted.
class Search {
  public:
    explicit Search(JobContext& job) : job_(job) {}

    int run() {
        for (;;) {
            if (!job_.still_wanted()) return job_.cancelled();
            ++steps_;
            if (!descend()) return job_.fail("*** ERROR: BUS ERROR! ***\n");
            show_progress();
            if (half_ > 1) {
                half_ >>= 1;
                --levels_;
                continue;
            }
            if (!store_node()) return BK_RC_ERROR;
            if (pending_ == 0) return finish();
            climb();
        }
    }

  private:
    // Picks the half to continue in; false when neither answers.
    bool descend() {
        if (pending_ & half_) {
            base_ += half_;
            pending_ &= ~half_;
            return true;
        }
        bool lower = answers(base_, base_ + half_ - 1);
        bool upper = answers(base_ + half_, base_ + 2 * half_ - 1);
        if (lower && upper) {
            pending_ |= half_;
            estimate_ += levels_;
        } else if (upper) {
            base_ += half_;
        }
        return lower || upper;
    }

    void show_progress() {
        int percent = steps_ * 100 / estimate_;
        if (percent > shown_) {
            shown_ = percent;
            job_.progress(percent);
        }
    }

    bool store_node() {
        BusTarn& t = bk_bustarn;
        job_.print("-> Found Adr. %04X\n", base_);
        sys_beep(SysSound::Exclamation);
        if (t.anz_knoten == BK_MAX_NODES) {
            job_.print("*** ERROR: TOO MANX NODES (>%d) ***\n", BK_MAX_NODES);
            return false;
        }
        NodeRecord& n = t.knoten[t.anz_knoten++];
        n = NodeRecord{};
        n.adr = static_cast<int32_t>(base_);
        n.typ = -1;
        return true;
    }

    int finish() {
        job_.print("Found %d Sensors\n", bk_bustarn.anz_knoten);
        clock().sleep_ms(50);
        return BK_RC_OK;
    }

    void climb() {
        while (!(pending_ & half_)) {
            base_ &= ~half_;
            half_ <<= 1;
            ++levels_;
        }
    }

    JobContext& job_;
    uint32_t half_ = 0x8000;
    uint32_t base_ = 0;
    uint32_t pending_ = 0;
    int levels_ = 16;
    int steps_ = 0;
    int estimate_ = 16;
    int shown_ = 1;
};

} // namespace

int bk_scan(JobContext& job) {
    bk_bustarn.sel_index = -1;
    bk_bustarn.anz_knoten = 0;
    job.print("Scan Tarn-Bus...\n");
    int idle = bus_reset();
    if (idle == -1) return job.fail("*** ERROR: BUS SHORT CIRCUIT ***\n");
    if (idle < 0) return job.fail("*** ERROR: INTRERFACE ERROR ***\n");
    job.progress(1);
    if (bus_search(0, 0x0000, static_cast<int16_t>(0xFFFF)) != 0)
        return job.fail("*** ERROR: NO SENSOR ***\n");
    return Search(job).run();
}

} // namespace selvane
