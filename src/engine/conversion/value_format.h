#pragma once

// A reading's values as a value format prints them, piece by piece, so that
// a consumer can show a value the sensor could not measure in its own way.

#include "engine/reading.h"

#include <string>
#include <vector>

namespace selvane {

// A piece of the printed text: the format's own text (value -1) or the
// printed value at index value.
struct ValuePiece {
    std::string text;
    int value;
};

// The first n_values values through fmt, which is one of the conversion's
// formats (printf conversions of doubles); more than four values is an
// internal error that ends the program.
std::vector<ValuePiece> value_pieces(const char* fmt, const Reading& r);
// The pieces joined: what printf gives for fmt and the values.
std::string format_values(const char* fmt, const Reading& r);

} // namespace selvane
