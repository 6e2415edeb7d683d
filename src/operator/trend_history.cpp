#include "operator/trend_history.h"

#include "engine/conversion/convert_measurement.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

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
            TrendReading r{n.adr,
                           c,
                           node_label(n),
                           trend_plot_key(forms.units[c]),
                           forms.value_fmt,
                           std::nan("")};
            if (count > 1) r.label += std::string(" ") + forms.units[c].name;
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
    times_ = std::move(times);
    window_ = window;
    capacity_ = capacity;
    head_ = 0;
    count_ = keep;
    first_number_ += skip;
    for (auto& runs : missing_) {
        while (!runs.empty() && runs.front().last < first_number_) runs.pop_front();
        if (!runs.empty()) runs.front().first = std::max(runs.front().first, first_number_);
    }
    while (!stops_.empty() && stops_.front() < first_number_) stops_.pop_front();
    trim_to_window();
}

void TrendHistory::trim_to_window() {
    if (count_ == 0) return;
    const int64_t oldest_kept = time_ms(count_ - 1) - std::chrono::milliseconds(window_).count();
    while (count_ > 1 && times_[head_] < oldest_kept) drop_oldest();
}

// Colours go to the nodes in the order of their addresses as the first
// cycle brings them, so the same bus gets the same colours every time.
int TrendHistory::colour_slot(int adr) {
    const auto found = colour_slots_.find(adr);
    if (found != colour_slots_.end()) return found->second;
    const int slot = static_cast<int>(colour_slots_.size());
    colour_slots_.emplace(adr, slot);
    return slot;
}

size_t TrendHistory::series_index(const TrendReading& r) {
    const auto [it, added] =
        index_.try_emplace({r.adr, r.column, r.plot.quantity, r.plot.symbol}, series_.size());
    if (!added) {
        series_[it->second].label = r.label; // the description may have changed
        return it->second;
    }
    int shade = 0;
    for (const TrendSeriesInfo& s : series_) shade += s.adr == r.adr && s.plot == r.plot ? 1 : 0;
    series_.push_back(
        {r.adr, r.column, r.label, r.plot, r.value_fmt, trend_colour(colour_slot(r.adr), shade)});
    values_.emplace_back(capacity_, MISSING);
    missing_.emplace_back();
    // Every cycle before the one being added had no value of it.
    if (count_ > 1) missing_.back().push_back({first_number_, number(count_ - 2)});
    return series_.size() - 1;
}

void TrendHistory::note_missing(size_t series, uint64_t n) {
    std::deque<Run>& runs = missing_[series];
    if (!runs.empty() && runs.back().last + 1 == n)
        runs.back().last = n;
    else
        runs.push_back({n, n});
}

void TrendHistory::drop_oldest() {
    const uint64_t dropped = first_number_;
    for (std::deque<Run>& runs : missing_) {
        if (runs.empty() || runs.front().first != dropped) continue;
        if (runs.front().last == dropped)
            runs.pop_front();
        else
            ++runs.front().first;
    }
    if (!stops_.empty() && stops_.front() == dropped) stops_.pop_front();
    head_ = (head_ + 1) % capacity_;
    --count_;
    ++first_number_;
}

void TrendHistory::add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings) {
    if (count_ > 0) time_ms = std::max(time_ms, this->time_ms(count_ - 1));
    // New nodes take their colours in the order of their addresses.
    std::set<int> new_nodes;
    for (const TrendReading& r : readings)
        if (colour_slots_.count(r.adr) == 0) new_nodes.insert(r.adr);
    for (int adr : new_nodes) colour_slot(adr);

    if (count_ == capacity_) drop_oldest();
    const size_t at = slot(count_);
    ++count_;
    times_[at] = time_ms;
    for (auto& ring : values_) ring[at] = MISSING;
    for (const TrendReading& r : readings) {
        const size_t s = series_index(r);
        values_[s][at] = static_cast<float>(r.value);
    }
    const uint64_t n = number(count_ - 1);
    for (size_t s = 0; s < values_.size(); ++s)
        if (std::isnan(values_[s][at])) note_missing(s, n);
    trim_to_window();
}

void TrendHistory::add_gap() {
    if (count_ == 0 || is_stop(count_ - 1)) return;
    add_cycle(time_ms(count_ - 1), {});
    stops_.push_back(number(count_ - 1));
}

bool TrendHistory::is_stop(size_t cycle) const {
    return std::binary_search(stops_.begin(), stops_.end(), number(cycle));
}

std::vector<TrendGroup> TrendHistory::groups() const {
    std::vector<TrendGroup> out;
    for (size_t s = 0; s < series_.size(); ++s) {
        auto it = out.begin();
        while (it != out.end() && !(it->plot == series_[s].plot)) ++it;
        if (it == out.end()) it = out.insert(out.end(), TrendGroup{series_[s].plot, {}});
        it->series.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const TrendGroup& a, const TrendGroup& b) {
        return trend_plot_before(a.plot, b.plot);
    });
    return out;
}

const TrendHistory::Run* TrendHistory::run_at(size_t series, uint64_t n) const {
    const std::deque<Run>& runs = missing_[series];
    auto it = std::lower_bound(runs.begin(), runs.end(), n,
                               [](const Run& r, uint64_t x) { return r.last < x; });
    return it != runs.end() && it->first <= n ? &*it : nullptr;
}

// A gap shorter than the stretch one point stands for is bridged; a stop of
// the logger never is.
bool TrendHistory::breaks_line(const Run& run, uint64_t stride) const {
    if (run.last - run.first + 1 >= stride) return true;
    auto stop = std::lower_bound(stops_.begin(), stops_.end(), run.first);
    return stop != stops_.end() && *stop <= run.last;
}

size_t TrendHistory::first_at_or_after(int64_t t) const {
    size_t lo = 0, hi = count_;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (time_ms(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::vector<TrendSegment> TrendHistory::segments(size_t series, size_t max_points) const {
    if (count_ == 0) return {};
    return segments(series, time_ms(0), time_ms(count_ - 1), max_points);
}

std::vector<TrendSegment> TrendHistory::segments(size_t series, int64_t from_ms, int64_t to_ms,
                                                 size_t max_points) const {
    std::vector<TrendSegment> out;
    if (count_ == 0 || from_ms > to_ms) return out;
    size_t c0 = first_at_or_after(from_ms);
    if (c0 > 0) --c0; // the line comes in from the left edge
    size_t c1 = std::min(first_at_or_after(to_ms), count_ - 1);
    if (c0 > c1) return out;
    const uint64_t first = number(c0), last = number(c1);
    const uint64_t stride =
        std::max<uint64_t>(1, (c1 - c0 + 1 + max_points - 1) / std::max<size_t>(max_points, 1));

    const std::deque<Run>& runs = missing_[series];
    auto run = std::lower_bound(runs.begin(), runs.end(), first,
                                [](const Run& r, uint64_t x) { return r.last < x; });
    bool open = false;
    auto emit = [&](uint64_t n) {
        if (!open) out.emplace_back();
        open = true;
        const size_t c = static_cast<size_t>(n - first_number_);
        out.back().push_back({time_ms(c), value(series, c)});
    };
    uint64_t pos = first;
    while (pos <= last) {
        while (run != runs.end() && run->last < pos) ++run;
        if (run != runs.end() && run->first <= pos) {
            if (breaks_line(*run, stride)) open = false;
            pos = run->last + 1;
            continue;
        }
        emit(pos);
        // The next point is the first of the next stretch, unless a gap that
        // shows begins before it: then the last value before that gap.
        uint64_t next = (pos / stride + 1) * stride;
        for (auto r = run; r != runs.end() && r->first <= next && r->first <= last; ++r) {
            if (!breaks_line(*r, stride)) continue;
            if (r->first - 1 > pos) emit(r->first - 1);
            next = r->first;
            break;
        }
        if (next > last) {
            // The newest value of the stretch ends the line.
            const Run* tail = run_at(series, last);
            const uint64_t newest = tail ? tail->first - 1 : last;
            if (newest > pos) emit(newest);
            break;
        }
        pos = next;
    }
    return out;
}

std::optional<std::pair<size_t, size_t>> TrendHistory::cycles_between(int64_t from_ms,
                                                                      int64_t to_ms) const {
    const size_t a = first_at_or_after(from_ms);
    size_t b = first_at_or_after(to_ms);
    while (b < count_ && time_ms(b) == to_ms) ++b; // every cycle at to_ms
    if (b == 0 || a >= b) return std::nullopt;
    return std::make_pair(a, b - 1);
}

std::optional<size_t> TrendHistory::nearest_cycle(int64_t t) const {
    if (count_ == 0) return std::nullopt;
    const size_t after = first_at_or_after(t);
    std::optional<size_t> best;
    int64_t best_distance = 0;
    auto consider = [&](size_t c) {
        if (is_stop(c)) return;
        const int64_t d = std::llabs(time_ms(c) - t);
        if (!best || d < best_distance) best = c, best_distance = d;
    };
    // Stops share their time with the cycle before them: look one further.
    for (size_t c = after; c < count_ && c < after + 2; ++c) consider(c);
    for (size_t k = 1; k <= 2 && k <= after; ++k) consider(after - k);
    return best;
}

} // namespace selvane
