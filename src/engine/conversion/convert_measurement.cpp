#include "engine/conversion/convert_measurement.h"

#include "diag/term.h"
#include "engine/conversion/type_conversions.h"
#include "engine/conversion/value_format.h"

#include <cstdio>

namespace selvane {

namespace conv {

void set_forms(NodeRecord& n, bool csv, const Forms& f) {
    n.n_values = f.n_values;
    std::snprintf(n.unit_text, sizeof n.unit_text, "%s", csv ? f.csv_unit : f.unit);
    std::snprintf(n.value_fmt, sizeof n.value_fmt, "%s", csv ? f.csv_fmt : f.fmt);
}

void print_values(const NodeRecord& n) {
    term_printf("%s", format_values(n).c_str());
}

} // namespace conv

namespace {

using namespace conv;

const TypeConversion conversions[] = {
    {0x0100, texts_0100, values_0100}, // CaloraEX (old) V1.0
    {0x0101, texts_0101, values_0101}, // CaloraEX (old) V1.1
    {0x0200, texts_0200, values_0200}, // FLUMO V1.0
    {0x0300, texts_0300, values_0300}, // Tallix_16
    {0x0400, texts_0400, values_0400}, // HYDRIX_NODE SHT
    {0x0500, texts_0500, values_0500}, // Tallix_32(Multi)
    {0x0600, texts_0600, values_0600}, // Aerolo_Temp(Meas)
    {0x0700, texts_0700, values_0700}, // Dromik-Cell
    {0x0800, texts_0800, values_0800}, // Zephon V1.0
    {0x0900, texts_0900, values_0900}, // Calora/EX V3.0
    {0x0A00, texts_0A00, values_0A00}, // Omnix-Node
    {0x0B00, texts_0B00, values_0B00}, // CaloraEX/HD V2.0
    {10000, texts_2710, values_2710},  // Gravik V1.0
};

const TypeConversion* find_conversion(int typ) {
    for (const TypeConversion& c : conversions)
        if (c.code == typ) return &c;
    return nullptr;
}

} // namespace

void convert_measurement(int32_t idx, int mode) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    n.n_values = 0;
    const bool csv = (mode & CONV_CSV) != 0;

    const TypeConversion* c = find_conversion(n.typ);
    if (c == nullptr) {
        // Includes the uninitialised type 0xFFFF: nothing to convert.
        set_forms(n, csv,
                  {0, "(??\?)", "(Unknown Sensor Type)", "(??\?)", "(Unknown Sensor Type)"});
        return;
    }
    c->texts(n, csv);
    // The logger's data line only needs the texts; the values are those of
    // the last measurement and must stay as they are.
    if (mode & CONV_TEXTS_ONLY) return;
    c->values(idx, !csv);
}

} // namespace selvane
