#include "engine/reading.h"

namespace selvane {

const ReadingForms NO_VALUE_FORMS = {
    0, "(??\?)", "(Unknown Sensor Type)", "(??\?)", "(Unknown Sensor Type)", {}};

const char* quantity_name(Quantity quantity) {
    switch (quantity) {
    case Quantity::Count: return "count";
    case Quantity::Temperature: return "temperature";
    case Quantity::Humidity: return "humidity";
    case Quantity::Pressure: return "pressure";
    case Quantity::Weight: return "weight";
    case Quantity::WindSpeed: return "wind_speed";
    case Quantity::WindDirection: return "wind_direction";
    case Quantity::Voltage: return "voltage";
    case Quantity::Current: return "current";
    }
    return "count";
}

const char* quantity_title(Quantity quantity) {
    switch (quantity) {
    case Quantity::Count: return "Count";
    case Quantity::Temperature: return "Temperature";
    case Quantity::Humidity: return "Humidity";
    case Quantity::Pressure: return "Pressure";
    case Quantity::Weight: return "Weight";
    case Quantity::WindSpeed: return "Wind speed";
    case Quantity::WindDirection: return "Wind direction";
    case Quantity::Voltage: return "Voltage";
    case Quantity::Current: return "Current";
    }
    return "Value";
}

const char* value_error_name(ValueError error) {
    switch (error) {
    case ValueError::None: return "";
    case ValueError::Sensor: return "sensor";
    case ValueError::OutOfRange: return "out of range";
    case ValueError::NotCalibrated: return "not calibrated";
    }
    return "";
}

bool Reading::has_error() const {
    for (int k = 0; k < n_values && k < BK_MAX_VALUES; ++k)
        if (error[k] != ValueError::None) return true;
    return false;
}

} // namespace selvane
