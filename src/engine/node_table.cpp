#include "engine/node_table.h"

#include "diag/report.h"
#include "engine/sensor_types.h"

#include <algorithm>

namespace selvane {

BusTarn bk_bustarn{};
int measured_flag = 0;

void bk_bustarn_reset() {
    bk_bustarn = BusTarn{};
    measured_flag = 0;
}

NodeRecord& bk_selected() {
    const int sel = bk_bustarn.sel_index;
    ERR_ASSERT_AS(sel >= 0 && sel < bk_bustarn.anz_knoten, "sel>=0 && sel<bk_bustarn.anz_knoten");
    return bk_bustarn.knoten[sel];
}

void resort_nodes() {
    BusTarn& t = bk_bustarn;
    NodeRecord& selected = bk_selected();
    selected.typ_index = find_type_index(selected.typ);
    if (t.anz_knoten <= 1) return;
    int adr = selected.adr;
    std::sort(t.knoten, t.knoten + t.anz_knoten,
              [](const NodeRecord& a, const NodeRecord& b) { return a.adr < b.adr; });
    for (int i = 0; i < t.anz_knoten; ++i)
        if (t.knoten[i].adr == adr) t.sel_index = i;
}

} // namespace selvane
