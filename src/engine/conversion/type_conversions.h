#pragma once

// The per-type halves of convert_measurement, shared by the family files.

#include "engine/node_table.h"

#include <cstdint>

namespace selvane::conv {

// The value count and the two forms of a type's texts.
struct Forms {
    int n_values;
    const char* unit; // terminal and node list
    const char* fmt;
    const char* csv_unit; // logger header columns, with a leading ':'
    const char* csv_fmt;  // logger data columns, with a leading ','
};

void set_forms(NodeRecord& n, bool csv, const Forms& f);

// Prints the node's values with its own value format.
void print_values(const NodeRecord& n);

// One type's conversion. texts sets n_values, unit_text and value_fmt (it may
// look at the coefficients); values decodes raw into value, prints the warnings
// and, for the terminal, the type's line. Both work on bk_bustarn.knoten[idx].
struct TypeConversion {
    int code;
    void (*texts)(NodeRecord& n, bool csv);
    void (*values)(int32_t idx, bool terminal);
};

// Temperature types: old analog, digital, PT100.
void texts_0100(NodeRecord& n, bool csv);
void values_0100(int32_t idx, bool terminal);
void texts_0101(NodeRecord& n, bool csv);
void values_0101(int32_t idx, bool terminal);
void texts_0900(NodeRecord& n, bool csv);
void values_0900(int32_t idx, bool terminal);
void texts_0A00(NodeRecord& n, bool csv);
void values_0A00(int32_t idx, bool terminal);
void texts_0B00(NodeRecord& n, bool csv);
void values_0B00(int32_t idx, bool terminal);

// Bridge sensors: liquid level and load cell.
void texts_0200(NodeRecord& n, bool csv);
void values_0200(int32_t idx, bool terminal);
void texts_2710(NodeRecord& n, bool csv);
void values_2710(int32_t idx, bool terminal);

// Pressure types: barometer and pressure cell.
void texts_0600(NodeRecord& n, bool csv);
void values_0600(int32_t idx, bool terminal);
void texts_0700(NodeRecord& n, bool csv);
void values_0700(int32_t idx, bool terminal);

// Counters, humidity and wind.
void texts_0300(NodeRecord& n, bool csv);
void values_0300(int32_t idx, bool terminal);
void texts_0400(NodeRecord& n, bool csv);
void values_0400(int32_t idx, bool terminal);
void texts_0500(NodeRecord& n, bool csv);
void values_0500(int32_t idx, bool terminal);
void texts_0800(NodeRecord& n, bool csv);
void values_0800(int32_t idx, bool terminal);

} // namespace selvane::conv
