#include "operator/sys_params_edit.h"

#include "diag/report.h"

#include <cstdio>

namespace selvane {

namespace {

// The first node of the table, other than the one being changed, that
// answers at the temporary or the new address; reported, true on a conflict.
bool address_conflict(int new_adr, int old_adr) {
    const int temp = 0xFF00 + (new_adr & 0xFF);
    const bool check_temp = old_adr != temp;
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        const int adr = bk_bustarn.knoten[i].adr;
        if (adr == old_adr) continue;
        if (check_temp && adr == temp) {
            err_report(ERR_ERROR, "Adr. %04X, required as temporary Adr. in use!", temp);
            return true;
        }
        if (adr == new_adr) {
            err_report(ERR_ERROR, "New Adr. %04X, already in use!", new_adr);
            return true;
        }
    }
    return false;
}

} // namespace

void sys_params_begin(NodeRecord& copy) {
    copy.adr_old = copy.adr;
    copy.typ_old = copy.typ;
}

bool sys_params_address_ok(long new_adr) {
    if (new_adr == BK_ADR_NEW) {
        err_report(ERR_ERROR, "Adr. FFFF (hex) reserved for non-initialised Devices ");
        return false;
    }
    if (new_adr < 1 || new_adr > 0xFFFF) {
        err_report(ERR_ERROR, "%s", ADR_RANGE_MESSAGE);
        return false;
    }
    return true;
}

bool sys_params_type_ok(long new_typ) {
    if (new_typ < 0 || new_typ > 0xFFFF) {
        err_report(ERR_ERROR, "Value out of Range:\ntype: 0..65535 (dec)");
        return false;
    }
    return true;
}

EditOutcome sys_params_check(NodeRecord& copy, bool& changed, long new_adr, long new_typ) {
    if (!sys_params_address_ok(new_adr) || !sys_params_type_ok(new_typ))
        return EditOutcome::StayOpen;
    copy.adr = static_cast<int32_t>(new_adr);
    copy.typ = static_cast<int32_t>(new_typ);
    changed = copy.adr != copy.adr_old || copy.typ != copy.typ_old;
    if (!changed) return EditOutcome::Unchanged;
    if (address_conflict(copy.adr, copy.adr_old)) return EditOutcome::Conflict;
    return EditOutcome::Stored;
}

std::string sys_params_question(const NodeRecord& copy) {
    char text[200];
    std::snprintf(text, sizeof text, "Change Adr.: %04X / Type: %d\nto Adr.: %04X / Type: %d ?",
                  copy.adr_old, copy.typ_old, copy.adr, copy.typ);
    return text;
}

void sys_params_store(const NodeRecord& copy) {
    bk_selected() = copy;
}

} // namespace selvane
