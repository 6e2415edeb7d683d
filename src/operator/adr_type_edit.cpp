#include "operator/adr_type_edit.h"

#include "diag/report.h"
#include "engine/sensor_types.h"
#include "operator/date_time.h"
#include "operator/file_writes.h"
#include "operator/sno_file.h"
#include "operator/sys_params_edit.h"
#include "operator/typed_field.h"
#include "operator/user_params_edit.h"

#include <cstdio>

namespace selvane {

std::string sno_file;
long sno_seen_last = -1;

namespace {

AddressTexts address_texts(long adr) {
    char hex[16], dec[16];
    std::snprintf(hex, sizeof hex, "%04lX", adr);
    std::snprintf(dec, sizeof dec, "%ld", adr);
    return {hex, dec};
}

std::string caption_for(std::string_view caption, const NodeRecord& n) {
    char tail[48];
    std::snprintf(tail, sizeof tail, " - Adr.: %04X, Type: %d", n.adr, n.typ);
    return std::string(caption.substr(0, caption.find(' '))) + tail;
}

} // namespace

bool sno_file_armed() {
    return !sno_file.empty();
}

std::string type_entry(int row) {
    char text[96];
    std::snprintf(text, sizeof text, "%d  '%s'", sensor_types[row].code, sensor_types[row].name);
    return text;
}

std::string type_text_for(int typ) {
    const int row = find_type_index(typ);
    return row > 0 ? type_entry(row) : std::to_string(typ);
}

std::string type_details(std::string_view type_text) {
    for (int row = 1; sensor_types[row].code != -1; ++row)
        if (type_entry(row) == type_text) return sensor_types[row].descr;
    return "Unknown Type";
}

AdrTypeView AdrTypeEdit::show(std::string_view caption) {
    sno_file.clear();
    sno_seen_last = -1;
    drop_sno();
    node = bk_selected();
    AdrTypeView view;
    view.caption = caption_for(caption, node);
    transfer = false;
    view.adr = address_texts(node.adr);
    for (int row = 1; sensor_types[row].code != -1; ++row) {
        view.types.push_back(type_entry(row));
        if (sensor_types[row].code == node.typ) view.type_entry = row - 1;
    }
    if (view.type_entry >= 0) {
        view.type_text = view.types[static_cast<size_t>(view.type_entry)];
        view.details = sensor_types[view.type_entry + 1].descr;
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "%d  '?\?\?'", node.typ);
        view.type_text = text;
        view.details = "Unknown Type";
    }
    sys_params_begin(node);
    changed = false;
    shown_type_text_ = view.type_text;
    return view;
}

std::optional<long> AdrTypeEdit::type_of_text(std::string_view type_text) const {
    for (int row = 1; sensor_types[row].code != -1; ++row)
        if (type_entry(row) == type_text) return sensor_types[row].code;
    if (type_text == shown_type_text_) return node.typ_old;
    const Typed<long> typ = typed_int(type_text);
    if (typ.status == TypedStatus::NotANumber) {
        report_not_a_number("Type (dec.)", type_text);
        return std::nullopt;
    }
    return typ.value; // one too large for a long is refused by the range check
}

// The address is checked before the type is read, so the operator hears
// about the address first.
TransferStep AdrTypeEdit::check(std::string_view adr_text, std::string_view type_text) {
    const Typed<long> adr = typed_hex(adr_text);
    if (adr.status == TypedStatus::NotANumber) {
        report_not_a_number("Adr. (hex.)", adr_text);
        return TransferStep::StayOpen;
    }
    if (!sys_params_address_ok(adr.value)) return TransferStep::StayOpen;
    const std::optional<long> typ = type_of_text(type_text);
    if (!typ) return TransferStep::StayOpen;
    return check(adr.value, *typ);
}

TransferStep AdrTypeEdit::check(long adr, long typ) {
    switch (sys_params_check(node, changed, adr, typ)) {
    case EditOutcome::StayOpen: return TransferStep::StayOpen;
    case EditOutcome::Conflict: return TransferStep::Conflict;
    case EditOutcome::Unchanged: return TransferStep::Close;
    case EditOutcome::Stored: break;
    }
    return TransferStep::Ask;
}

std::string AdrTypeEdit::question() const {
    return sys_params_question(node);
}

namespace {

void report_unable_to_open(const SnoFile& file, SnoOpen why) {
    if (why == SnoOpen::Busy) {
        err_report(ERR_ERROR, "SNO file '%s' is in use by another program, try again",
                   file.path().c_str());
        return;
    }
    const std::string cause =
        why == SnoOpen::NotRegular ? "not a regular file" : errno_text(file.error());
    err_report(ERR_ERROR, "Error: unable to open '%s': %s\n", file.path().c_str(), cause.c_str());
}

// The address after the last one logged, or "No SNO found" and the file
// disarmed.
std::optional<AddressTexts> propose_after(long last) {
    if (last < 1 || last > 0xFFFE) {
        err_report(ERR_ERROR, "No SNO found");
        sno_file.clear();
        return std::nullopt;
    }
    sno_seen_last = last;
    return address_texts(last + 1);
}

std::string now_text() {
    date_time now{};
    get_date_time(now);
    return format_date_time(now);
}

} // namespace

// The file is opened for the Transfer itself: another program may have
// logged an address since "Auto SNO", and the lock keeps any other from
// doing so until this change is logged.
bool AdrTypeEdit::open_armed_file() {
    if (sno_.is_open()) return true;
    const SnoOpen opened = sno_.open(sno_file, true);
    if (opened != SnoOpen::Ok) {
        report_unable_to_open(sno_, opened);
        return false;
    }
    const long last = sno_.last_address();
    if (sno_seen_last >= 0 && last != sno_seen_last && node.adr == sno_seen_last + 1) {
        err_report(ERR_ERROR, "SNO file '%s' changed since Auto SNO: its last SNO is now %04lX",
                   sno_file.c_str(), static_cast<unsigned long>(last));
        drop_sno();
        return false;
    }
    return true;
}

bool AdrTypeEdit::confirm(std::string_view type_text) {
    if (sno_file_armed()) {
        if (!open_armed_file()) return false;
        sno_line_ = sno_line(node.adr, now_text(), type_text);
    }
    sys_params_store(node);
    transfer = true;
    return true;
}

bool AdrTypeEdit::log_sno() {
    if (!sno_.is_open() || sno_line_.empty()) return true;
    const bool ok = sno_.append(sno_line_) == SnoWrite::Ok;
    if (!ok)
        err_report(ERR_ERROR, "Error: unable to write '%s': %s\n", sno_.path().c_str(),
                   errno_text(sno_.error()).c_str());
    drop_sno();
    return ok;
}

void AdrTypeEdit::drop_sno() {
    sno_.close();
    sno_line_.clear();
}

std::optional<AddressTexts>
AdrTypeEdit::auto_sno_locked(const std::string& file, const std::function<bool()>& keep_waiting) {
    sno_file = file;
    const SnoOpen opened = sno_.open(file, true, keep_waiting);
    if (opened != SnoOpen::Ok) {
        sno_file.clear();
        if (opened == SnoOpen::Stopped) return std::nullopt;
        // A file "Auto SNO" could read is one the Transfer could not append to.
        SnoFile readable;
        if (opened == SnoOpen::Failed && readable.open(file, false, keep_waiting) == SnoOpen::Ok)
            report_unable_to_open(sno_, opened);
        else
            err_report(ERR_ERROR, "File invalid!");
        return std::nullopt;
    }
    auto proposal = propose_after(sno_.last_address());
    if (!proposal) drop_sno();
    return proposal;
}

std::optional<AddressTexts> decimal_address(std::string_view text) {
    const std::optional<long> adr = int_field("Adr. (dec.)", text, 1, 0xFFFF, ADR_RANGE_MESSAGE);
    if (!adr) return std::nullopt;
    return address_texts(*adr);
}

std::optional<AddressTexts> auto_sno(const std::string& file) {
    sno_file = file;
    sno_seen_last = -1;
    SnoFile sno;
    const SnoOpen opened = sno.open(file, false);
    if (opened != SnoOpen::Ok) {
        if (opened == SnoOpen::Busy)
            report_unable_to_open(sno, opened);
        else
            err_report(ERR_ERROR, "File invalid!");
        sno_file.clear();
        return std::nullopt;
    }
    return propose_after(sno.last_address());
}

} // namespace selvane
