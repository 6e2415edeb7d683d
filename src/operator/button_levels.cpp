#include "operator/button_levels.h"

#include "engine/node_table.h"
#include "operator/mode_switch.h"

namespace selvane {

ButtonEnabling button_enabling(int level, int op_mode) {
    return {level > 0, level > 1, level > 2, level > 2 && system_mode_allowed(op_mode)};
}

int level_for_selection() {
    const BusTarn& t = bk_bustarn;
    const int sel = t.sel_index;
    return sel >= 0 && sel < t.anz_knoten && t.knoten[sel].typ >= 0 ? 3 : 2;
}

} // namespace selvane
