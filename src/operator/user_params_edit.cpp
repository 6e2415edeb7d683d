#include "operator/user_params_edit.h"

#include "diag/cp1252.h"
#include "diag/report.h"
#include "operator/typed_field.h"

#include <cstdio>
#include <cstring>

namespace selvane {

std::string user_params_caption(std::string_view caption, const NodeRecord& n) {
    std::string text(caption.substr(0, caption.find(' ')));
    char tail[48];
    std::snprintf(tail, sizeof tail, " - Adr.: [%04X}, Type: %d", n.adr, n.typ);
    return text + tail;
}

namespace {

const char* const POS_RANGE = "Value out of Range:\nPosition: -32768..32767";

} // namespace

std::optional<long> typed_position(std::string_view text) {
    return int_field("Position", text, -32768, 32767, POS_RANGE);
}

std::optional<std::string> typed_description(std::string_view utf8) {
    const std::string unmappable = cp1252_unmappable(utf8);
    if (!unmappable.empty()) {
        err_report(ERR_ERROR, "Not a Windows-1252 character:\nDescription: '%s'",
                   unmappable.c_str());
        return std::nullopt;
    }
    std::string descr = utf8_to_cp1252(utf8);
    if (descr.size() > BK_DESCR_LEN) {
        report_out_of_range("Description", utf8, std::to_string(BK_DESCR_LEN) + " characters");
        return std::nullopt;
    }
    return descr;
}

EditOutcome user_params_transfer(NodeRecord& copy, long pos, std::string_view descr) {
    if (pos < -32768 || pos > 32767) {
        err_report(ERR_ERROR, "%s", POS_RANGE);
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
