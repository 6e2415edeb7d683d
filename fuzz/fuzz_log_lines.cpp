// Random node records through the conversion, the CSV header and data lines
// and the node report: every line must have the header's column count.
#include "diag/report.h"
#include "engine/conversion/convert_measurement.h"
#include "engine/node_reading.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "operator/csv_log.h"
#include "operator/node_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace selvane;

namespace {

// Takes bytes from the input, zeros once it is used up.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    bool left() const { return pos_ < size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A record as the logger and the report get it, after every node's data was
// completed: the catalogue row matches the type and the coefficients were
// read in full (the conversion insists on that).
void fill(NodeRecord& n, Bytes& in) {
    n = NodeRecord{};
    n.adr = in.u16();
    const uint8_t pick = in.u8();
    n.typ = pick < SENSOR_TYPE_ROWS ? sensor_types[pick].code : in.u16();
    if (pick == 0xFF) n.typ = -1;
    n.typ_index = find_type_index(n.typ);
    n.user_rd_flag = in.u8() & 1;
    n.user_pos = static_cast<int16_t>(in.u16());
    for (int k = 0; k < BK_DESCR_LEN; ++k) n.user_descr[k] = static_cast<char>(in.u8());
    n.user_descr[in.u8() % (BK_DESCR_LEN + 1)] = '\0';
    n.coeff_rd_flag = sensor_types[n.typ_index].coeff_count;
    for (auto& c : n.coeff) c = in.u8();
    for (auto& r : n.raw) r = in.u8();
}

// The operator's boxes ("Postion Numbering error." and the like) would flood
// the fuzzer's output; only a fatal one, which ends the run, is shown.
class FatalOnlySink final : public ReportSink {
  public:
    void show(int level, const std::string&, const std::string& text) override {
        if (level == ERR_FATAL) std::fprintf(stderr, "%s\n", text.c_str());
    }
};

size_t columns(const std::string& line, char sep) {
    return static_cast<size_t>(std::count(line.begin(), line.end(), sep));
}

std::string report_path() {
    static const std::string path = "/tmp/selvane-fuzz-report-" + std::to_string(getpid()) + ".txt";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FatalOnlySink quiet;
    set_report_sink(&quiet);
    Bytes in(data, size);
    const char sep = in.u8() & 1 ? ';' : ',';
    bk_bustarn_reset();
    const int count = std::min<int>(in.u8() % (BK_MAX_NODES + 1), static_cast<int>(size / 8));
    std::vector<NodeReading> cycle;
    for (int i = 0; i < count; ++i) {
        NodeRecord& n = bk_bustarn.knoten[i];
        fill(n, in);
        if (in.u8() & 1) {
            n.reading = convert_measurement({n.typ, n.adr, i, n.raw, n.coeff, n.coeff_rd_flag});
            cycle.push_back(node_reading(n, i));
        }
    }
    bk_bustarn.anz_knoten = count;
    const date_time stamp{in.u8() % 60u,      in.u8() % 60u,   in.u8() % 24u,    1u + in.u8() % 28u,
                          1u + in.u8() % 12u, 1998u + in.u8(), 1u + in.u8() % 7u};
    const std::string header = csv_header_line(stamp, sep);
    const std::string line = csv_data_line(stamp, sep, cycle);
    if (columns(header, sep) != columns(line, sep)) std::abort();

    measured_flag = 1;
    const ReportPlan plan = report_plan();
    write_node_report(report_path(), plan);
    return 0;
}
