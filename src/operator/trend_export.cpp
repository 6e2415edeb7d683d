#include "operator/trend_export.h"

#include "diag/report.h"
#include "engine/conversion/value_format.h"
#include "operator/csv_log.h"
#include "operator/file_writes.h"
#include "operator/own_file.h"
#include "operator/typed_number.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace selvane {

namespace {

// The unit symbols are UTF-8 and hold Latin-1 letters at most ("°").
std::string latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::string trend_value_text(double value, const char* value_fmt, int column) {
    if (std::isnan(value)) return "-";
    Reading one;
    one.n_values = column + 1;
    one.value[column] = static_cast<float>(value);
    for (const ValuePiece& piece : value_pieces(value_fmt, one))
        if (piece.value == column) return std::string(trim_blanks(piece.text));
    char text[64]; // a format without a conversion for the column
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string trend_picture_title(const TrendTimeRange& range, const std::string& file) {
    std::string title = "Logger Trend  " + trend_range_text(range);
    const std::string name = std::filesystem::path(file).filename().string();
    if (!name.empty()) title += "  " + name;
    return title;
}

std::vector<std::string> trend_csv(const TrendHistory& history, const std::vector<size_t>& series,
                                   const TrendTimeRange& range, char sep) {
    std::vector<std::string> lines;
    std::string header = TREND_CSV_TIME;
    for (size_t s : series) {
        const TrendSeriesInfo& info = history.series()[s];
        header += sep;
        header += info.label + " [" + latin1(trend_unit_label(info.plot)) + "]";
    }
    lines.push_back(std::move(header));
    const auto cycles = history.cycles_between(range.from_ms, range.to_ms);
    if (!cycles) return lines;
    for (size_t c = cycles->first; c <= cycles->second; ++c) {
        if (history.is_stop(c)) continue;
        std::string line = trend_time_text(history.time_ms(c));
        for (size_t s : series) {
            const double v = history.value(s, c);
            const TrendSeriesInfo& info = history.series()[s];
            line += sep;
            if (!std::isnan(v))
                line += csv_substitute(trend_value_text(v, info.value_fmt, info.column), sep);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string trend_csv_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

namespace {

bool is_trend_file(TrendFile kind, std::string_view head) {
    if (kind == TrendFile::Values) return head.starts_with(TREND_CSV_TIME);
    return head.starts_with("\x89PNG\r\n\x1A\n") &&
           head.find(TREND_PNG_SOFTWARE) != std::string_view::npos;
}

} // namespace

bool write_trend_file(const std::string& path, TrendFile kind, std::string_view content) {
    const auto ours = [kind](std::string_view head) { return is_trend_file(kind, head); };
    switch (existing_file(path, ours)) {
    case ExistingFile::Missing:
    case ExistingFile::Empty:
    case ExistingFile::Ours: break;
    case ExistingFile::Foreign:
        err_report(ERR_ERROR,
                   kind == TrendFile::Picture
                       ? "File '%s' is not a trend picture of Selvane: it is left as it is"
                       : "File '%s' is not a trend export of Selvane: it is left as it is",
                   path.c_str());
        return false;
    case ExistingFile::NotRegular:
    case ExistingFile::Unreadable:
        err_report(ERR_ERROR, "Can't write '%s'", path.c_str());
        return false;
    }
    if (replace_file(path, content) != 0) {
        err_report(ERR_ERROR, "Can't write '%s'", path.c_str());
        return false;
    }
    return true;
}

} // namespace selvane
