#include "operator/user_params_edit.h"

#include "diag/report.h"

#include <cstdio>
#include <cstring>

namespace selvane {

std::string user_params_caption(std::string_view caption, const NodeRecord& n) {
    std::string text(caption.substr(0, caption.find(' ')));
    char tail[48];
    std::snprintf(tail, sizeof tail, " - Adr.: [%04X}, Type: %d", n.adr, n.typ);
    return text + tail;
}

EditOutcome user_params_transfer(NodeRecord& copy, long pos, std::string_view descr) {
    if (pos < -32768 || pos > 32767) {
        err_report(ERR_ERROR, "Value out of Range:\nPosition: -32768..32767");
        return EditOutcome::StayOpen;
    }
    bool changed = false;
    if (pos != copy.user_pos) {
        copy.user_pos = static_cast<int32_t>(pos);
        copy.pos_changed = 1;
        changed = true;
    }
    std::string_view text = descr.substr(0, BK_DESCR_LEN);
    if (text != std::string_view(copy.user_descr)) {
        std::memset(copy.user_descr, 0, sizeof copy.user_descr);
        text.copy(copy.user_descr, text.size());
        copy.descr_changed = 1;
        changed = true;
    }
    if (!changed) return EditOutcome::Unchanged;
    bk_selected() = copy;
    return EditOutcome::Stored;
}

} // namespace selvane
