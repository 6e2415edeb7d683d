#include "operator/csv_log.h"

#include "diag/report.h"
#include "engine/conversion/convert_measurement.h"
#include "engine/conversion/value_format.h"
#include "engine/node_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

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

bool csv_write_line(const std::string& path, const std::string& text, CsvWrite how) {
    const auto mode = how == CsvWrite::Append ? std::ios::app : std::ios::trunc;
    std::ofstream file(path, std::ios::binary | std::ios::out | mode);
    if (file) {
        file << text << "\r\n";
        file.close();
    }
    if (!file) {
        err_report(ERR_ERROR, "Can't open '%s'", path.c_str());
        return false;
    }
    return true;
}

bool csv_has_header(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return false;
    // A device or a pipe is written as it is: reading it could block or
    // never end.
    if (!std::filesystem::is_regular_file(status)) return true;
    std::ifstream file(path, std::ios::binary);
    file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return file && !file.eof();
}

} // namespace selvane
