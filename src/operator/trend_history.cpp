#include "operator/trend_history.h"

#include "engine/conversion/convert_measurement.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace selvane {

namespace {

constexpr float MISSING = std::numeric_limits<float>::quiet_NaN();

std::string node_label(const NodeRecord& n) {
    char text[BK_DESCR_LEN + 16];
    std::snprintf(text, sizeof text, "[%04X]", static_cast<unsigned>(n.adr));
    std::string label = text;
    if (n.user_descr[0] != '\0') label += std::string(" ") + n.user_descr;
    return label;
}

} // namespace

std::string trend_unit(const ValueUnit& unit) {
    switch (unit.quantity) {
    case Quantity::Count: return "counts";
    case Quantity::Humidity: return "%rH";
    default: return unit.symbol;
    }
}

std::vector<TrendReading> trend_readings(const std::vector<NodeReading>& cycle) {
    std::vector<TrendReading> readings;
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        const NodeRecord& n = bk_bustarn.knoten[i];
        const NodeReading* answer = nullptr;
        for (const NodeReading& r : cycle)
            if (r.index == i && !r.stale && r.reading.forms) answer = &r;
        const ReadingForms& forms = answer ? *answer->reading.forms : reading_forms(n.typ, n.coeff);
        const int count = forms.n_values;
        if (count < 1 || count > BK_MAX_VALUES) continue;
        for (int c = 0; c < count; ++c) {
            const std::string column = forms.units[c].name;
            TrendReading r{n.adr, c, node_label(n), trend_unit(forms.units[c]), std::nan("")};
            if (count > 1) r.label += " " + column;
            if (answer && answer->reading.error[c] == ValueError::None)
                r.value = static_cast<double>(answer->reading.value[c]);
            readings.push_back(std::move(r));
        }
    }
    return readings;
}

namespace {

size_t ring_size(std::chrono::seconds window, int min_interval_s) {
    return static_cast<size_t>(window.count() / std::max(min_interval_s, 1)) + 2;
}

} // namespace

TrendHistory::TrendHistory(std::chrono::seconds window, int min_interval_s)
    : window_(window), min_interval_s_(min_interval_s),
      capacity_(ring_size(window, min_interval_s)), times_(capacity_) {}

void TrendHistory::set_window(std::chrono::seconds window) {
    const size_t capacity = ring_size(window, min_interval_s_);
    const size_t keep = std::min(count_, capacity);
    const size_t skip = count_ - keep;
    std::vector<int64_t> times(capacity);
    for (size_t c = 0; c < keep; ++c) times[c] = time_ms(skip + c);
    for (auto& ring : values_) {
        std::vector<float> kept(capacity, MISSING);
        for (size_t c = 0; c < keep; ++c) kept[c] = ring[slot(skip + c)];
        ring = std::move(kept);
    }
    // The missing counts cover the kept cycles only.
    for (size_t s = 0; s < values_.size(); ++s) {
        missing_[s] = 0;
        for (size_t c = 0; c < keep; ++c) missing_[s] += std::isnan(values_[s][c]) ? 1 : 0;
    }
    times_ = std::move(times);
    window_ = window;
    capacity_ = capacity;
    head_ = 0;
    count_ = keep;
    first_number_ += skip;
    trim_to_window();
}

void TrendHistory::trim_to_window() {
    if (count_ == 0) return;
    const int64_t oldest_kept = time_ms(count_ - 1) - std::chrono::milliseconds(window_).count();
    while (count_ > 1 && times_[head_] < oldest_kept) drop_oldest();
}

size_t TrendHistory::series_index(const TrendReading& r) {
    const auto [it, added] = index_.try_emplace({r.adr, r.column, r.unit}, series_.size());
    if (!added) {
        series_[it->second].label = r.label; // the description may have changed
        return it->second;
    }
    series_.push_back({r.adr, r.column, r.label, r.unit});
    values_.emplace_back(capacity_, MISSING);
    missing_.push_back(count_ - 1); // every cycle before, but the one being added
    return series_.size() - 1;
}

void TrendHistory::drop_oldest() {
    for (size_t s = 0; s < values_.size(); ++s)
        if (std::isnan(values_[s][head_])) --missing_[s];
    head_ = (head_ + 1) % capacity_;
    --count_;
    ++first_number_;
}

void TrendHistory::add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings) {
    if (count_ == capacity_) drop_oldest();
    const size_t at = slot(count_);
    ++count_;
    times_[at] = time_ms;
    for (auto& ring : values_) ring[at] = MISSING;
    for (const TrendReading& r : readings) {
        const size_t s = series_index(r);
        values_[s][at] = static_cast<float>(r.value);
    }
    for (size_t s = 0; s < values_.size(); ++s)
        if (std::isnan(values_[s][at])) ++missing_[s];
    trim_to_window();
}

void TrendHistory::add_gap() {
    if (count_ == 0) return;
    add_cycle(time_ms(count_ - 1), {});
}

std::vector<TrendGroup> TrendHistory::groups() const {
    std::vector<TrendGroup> out;
    for (size_t s = 0; s < series_.size(); ++s) {
        auto it = out.begin();
        while (it != out.end() && it->unit != series_[s].unit) ++it;
        if (it == out.end()) it = out.insert(out.end(), TrendGroup{series_[s].unit, {}});
        it->series.push_back(s);
    }
    return out;
}

std::vector<TrendSegment> TrendHistory::segments(size_t series, size_t max_points) const {
    std::vector<TrendSegment> out;
    const uint64_t stride =
        std::max<uint64_t>(1, (count_ + max_points - 1) / std::max<size_t>(max_points, 1));
    if (missing_[series] == 0) {
        // No gap: only the cycles on the stride and the newest.
        if (count_ == 0) return {};
        TrendSegment line;
        line.reserve(count_ / stride + 2);
        line.push_back({time_ms(0), value(series, 0)});
        const size_t to_stride = static_cast<size_t>((stride - first_number_ % stride) % stride);
        size_t last = 0;
        for (size_t c = to_stride == 0 ? stride : to_stride; c < count_; c += stride) {
            line.push_back({time_ms(c), value(series, c)});
            last = c;
        }
        if (last != count_ - 1) line.push_back({time_ms(count_ - 1), value(series, count_ - 1)});
        return {std::move(line)};
    }
    bool open = false;
    for (size_t c = 0; c < count_; ++c) {
        const double v = value(series, c);
        if (std::isnan(v)) {
            open = false;
            continue;
        }
        // The same cycles stay in the thinned line as the window slides on.
        const bool at_gap = (c > 0 && std::isnan(value(series, c - 1))) ||
                            (c + 1 < count_ && std::isnan(value(series, c + 1)));
        const bool keep = (first_number_ + c) % stride == 0 || c + 1 == count_ || !open || at_gap;
        if (!keep) continue;
        if (!open) out.emplace_back();
        open = true;
        out.back().push_back({time_ms(c), v});
    }
    return out;
}

} // namespace selvane
