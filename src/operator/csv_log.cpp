#include "operator/csv_log.h"

#include "diag/report.h"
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
        convert_measurement(i, CONV_CSV_HEADER);
        const NodeRecord& n = bk_bustarn.knoten[i];
        char fragment[BK_TEXT_LEN + 16];
        std::snprintf(fragment, sizeof fragment, ",[%04X]%s", n.adr, n.unit_text);
        line += csv_substitute(fragment, sep);
    }
    return line;
}

std::string csv_data_line(const date_time& stamp, char sep, const std::vector<bool>& fresh) {
    std::string line = format_date_time(stamp);
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        convert_measurement(i, CONV_CSV_TEXTS);
        NodeRecord& n = bk_bustarn.knoten[i];
        const bool is_fresh = static_cast<size_t>(i) < fresh.size() && fresh[i];
        if (n.n_values >= 1 && n.n_values <= BK_MAX_VALUES && is_fresh)
            line += csv_substitute(format_values(n), sep);
        else
            line += std::string(static_cast<size_t>(std::max(n.n_values, 1)), sep);
        n.n_values = 0;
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
