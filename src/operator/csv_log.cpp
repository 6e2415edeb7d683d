#include "operator/csv_log.h"

#include "diag/report.h"
#include "diag/text_format.h"
#include "engine/conversion/convert_measurement.h"
#include "engine/conversion/value_format.h"
#include "engine/node_table.h"
#include "operator/file_writes.h"
#include "operator/own_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace selvane {

std::string csv_substitute(std::string_view fragment, char sep) {
    std::string out(fragment);
    if (sep != ';') return out;
    for (char& c : out) {
        if (c == '.')
            c = ',';
        else if (c == ',')
            c = ';';
    }
    return out;
}

std::string csv_header_line(const date_time& stamp, char sep) {
    std::string line = format_date_time(stamp);
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        const NodeRecord& n = bk_bustarn.knoten[i];
        const ReadingForms& forms = reading_forms(n.typ, n.coeff);
        line += csv_substitute(format_text(",[%04X]%s", n.adr, forms.csv_unit), sep);
    }
    return line;
}

namespace {

const NodeReading* answer_of(const std::vector<NodeReading>& readings, int index) {
    for (const NodeReading& r : readings)
        if (r.index == index && !r.stale) return &r;
    return nullptr;
}

} // namespace

std::string csv_data_line(const date_time& stamp, char sep,
                          const std::vector<NodeReading>& readings) {
    std::string line = format_date_time(stamp);
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        const NodeRecord& n = bk_bustarn.knoten[i];
        const NodeReading* r = answer_of(readings, i);
        if (r && r->reading.n_values >= 1 && r->reading.forms) {
            line += csv_substitute(format_values(r->reading.forms->csv_fmt, r->reading), sep);
        } else {
            const int columns = reading_forms(n.typ, n.coeff).n_values;
            line += std::string(static_cast<size_t>(std::max(columns, 1)), sep);
        }
    }
    return line;
}

bool csv_append_line(const std::string& path, const std::string& text) {
    if (append_line_to_file(path, text + "\r\n") != 0) {
        err_report(ERR_ERROR, "Can't open '%s'", path.c_str());
        return false;
    }
    return true;
}

namespace {

bool digits_at(std::string_view text, size_t at, size_t count) {
    for (size_t i = at; i < at + count; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool hex_digits_at(std::string_view text, size_t at, size_t count) {
    for (size_t i = at; i < at + count; ++i)
        if (i >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

} // namespace

// "dd.mm.yyyy hh:mm:ss" and then "\r\n" or ";[ADR]" / ",[ADR]".
bool csv_is_log_start(std::string_view head) {
    const bool stamp = digits_at(head, 0, 2) && head.substr(2, 1) == "." && digits_at(head, 3, 2) &&
                       head.substr(5, 1) == "." && digits_at(head, 6, 4) &&
                       head.substr(10, 1) == " " && digits_at(head, 11, 2) &&
                       head.substr(13, 1) == ":" && digits_at(head, 14, 2) &&
                       head.substr(16, 1) == ":" && digits_at(head, 17, 2);
    if (!stamp) return false;
    const std::string_view rest = head.substr(19);
    if (rest.starts_with("\r\n")) return true;
    return (rest.starts_with(";[") || rest.starts_with(",[")) && hex_digits_at(rest, 2, 4) &&
           rest.substr(6, 1) == "]";
}

CsvFile csv_log_file(const std::string& path) {
    switch (existing_file(path, csv_is_log_start)) {
    case ExistingFile::Missing:
    case ExistingFile::Empty: return CsvFile::New;
    case ExistingFile::Ours:
    case ExistingFile::NotRegular: return CsvFile::Log;
    case ExistingFile::Unreadable: err_report(ERR_ERROR, "Can't open '%s'", path.c_str()); break;
    case ExistingFile::Foreign:
        err_report(ERR_ERROR,
                   "File '%s' does not start with a Selvane log header: it is left as it is",
                   path.c_str());
        break;
    }
    return CsvFile::Refused;
}

} // namespace selvane
