#include "engine/conversion/convert_measurement.h"

#include "diag/text_format.h"
#include "engine/conversion/value_format.h"
#include "engine/sensor_types.h"

#include <cstdarg>

namespace selvane {

namespace conv {

void add_line(Reading& r, const char* format, ...) {
    va_list args;
    va_start(args, format);
    r.lines += vformat_text(format, args);
    va_end(args);
}

std::string formatted_values(const Reading& r) {
    return format_values(r.value_fmt(), r);
}

} // namespace conv

const ReadingForms& reading_forms(int typ, const uint8_t* coeff) {
    const TypeConversion* c = sensor_type(typ).conversion;
    return c ? c->forms(coeff) : NO_VALUE_FORMS;
}

Reading convert_measurement(const MeasurementInput& in) {
    Reading r;
    r.forms = &reading_forms(in.typ, in.coeff);
    const TypeConversion* c = sensor_type(in.typ).conversion;
    if (c == nullptr) return r;
    r.n_values = r.forms->n_values;
    c->values(in, r);
    return r;
}

} // namespace selvane
