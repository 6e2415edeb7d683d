#include "operator/csv_log.h"

#include "diag/report.h"
#include "diag/text_format.h"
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
