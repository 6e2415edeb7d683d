#pragma once

// The level sensor's two straight lines, pressure = ratio * PX1 - PX0 and
// temperature = count * TX1 - TX0, computed from two reference points each.

#include <array>
#include <string>

namespace selvane {

enum class LinField : int {
    MwADP0, // A/D pair of pressure point 1, "a,b"
    MwADP1,
    Druck0, // water pressure, bar
    Druck1,
    Luft0, // air pressure, bar (may stay empty)
    Luft1,
    MwADT0, // temperature A/D value
    MwADT1,
    Temp0, // temperature, degC
    Temp1,
};
constexpr int LIN_FIELD_COUNT = static_cast<int>(LinField::Temp1) + 1;

// The control's name in the dialog and the field's key on the command line.
const char* lin_field_name(LinField field);
const char* lin_field_key(LinField field);

// Result bits of lin_flags.
constexpr int LIN_PRESSURE = 1;    // PX0 and PX1 were computed
constexpr int LIN_TEMPERATURE = 2; // TX0 and TX1 were computed

struct LinResult {
    int lin_flags = 0;
    float PX0 = 0.0f, PX1 = 0.0f, TX0 = 0.0f, TX1 = 0.0f;
};

// The dialog's texts; they live as long as the dialog, so the pressure and
// temperature fields keep what was typed from one use to the next.
class LevelLinearisation {
  public:
    LevelLinearisation();

    std::string& text(LinField field) { return texts_[static_cast<int>(field)]; }

    // Each use starts with empty A/D fields and nothing computed.
    void activate();
    // "Calc. and OK": computes the lines whose points are given. A rejected
    // line (points too close, or coefficients that are not finite or too
    // large for their fields) is reported and ends the computation, keeping
    // what was computed before it; false then.
    bool calculate();
    static std::string caption(int lin_adr);

    LinResult result;

  private:
    bool pressure_line();
    bool temperature_line();
    double number(LinField field) { return lenient(text(field)); }
    static double lenient(const std::string& text);

    std::array<std::string, LIN_FIELD_COUNT> texts_;
};

} // namespace selvane
