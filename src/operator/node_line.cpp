#include "operator/node_line.h"

#include "diag/text_format.h"
#include "engine/conversion/value_format.h"
#include "engine/sensor_types.h"
#include "operator/date_time.h"

#include <chrono>

namespace selvane {

namespace {

// What a value the sensor could not measure shows instead of its number.
constexpr const char* ERROR_MARK = "Error";

std::string type_text(const NodeRecord& n) {
    if (n.typ < 0) return "(Type: ??\?)";
    if (n.typ_index != 0) return sensor_types[n.typ_index].name;
    return format_text("(Type: %d ??\?)", n.typ);
}

void add_error(NodeListLine& line, const std::string& text) {
    line.errors.push_back({line.text.size(), text.size()});
    line.text += text;
}

void add_values(NodeListLine& line, const Reading& r) {
    line.text += " ";
    for (const ValuePiece& piece : value_pieces(r.value_fmt(), r)) {
        if (piece.value >= 0 && r.error[piece.value] != ValueError::None)
            add_error(line, ERROR_MARK);
        else
            line.text += piece.text;
    }
    line.text += format_text(" %s", r.unit_text());
}

std::string stale_text(const NodeRecord& n) {
    if (n.reading_ms == 0) return std::string(ERROR_MARK) + ": no answer";
    const std::chrono::system_clock::time_point at{std::chrono::milliseconds(n.reading_ms)};
    return std::string(ERROR_MARK) + ": no answer since " + format_date_time(local_date_time(at));
}

} // namespace

NodeListLine node_list_entry(const NodeRecord& n) {
    NodeListLine line;
    line.text = format_text("[%04X] ", n.adr) + type_text(n);
    if (n.user_rd_flag) {
        line.text += format_text(" P:%d", n.user_pos);
        if (n.user_descr[0]) line.text += format_text(" '%s'", n.user_descr);
    }
    if (n.reading.n_values >= 1) add_values(line, n.reading);
    if (n.stale) {
        line.text += " ";
        add_error(line, stale_text(n));
    }
    return line;
}

std::string node_list_line(const NodeRecord& n) {
    return node_list_entry(n).text;
}

} // namespace selvane
