#pragma once

// The level sensor's two straight lines, pressure = ratio * PX1 - PX0 and
// temperature = count * TX1 - TX0, computed from two reference points each.

#include <array>
#include <optional>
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
    // "Calc. and OK": computes the lines whose A/D points are given. False
    // when a typed value or a line is refused (reported: points too close,
    // or coefficients that are not finite or too large for their fields):
    // then nothing is computed, and the dialog stays open with what was typed.
    bool calculate();
    static std::string caption(int lin_adr);

    LinResult result;

  private:
    struct Pair {
        double a = 0.0, b = 0.0;
    };
    // The typed values of points 1 and 2; none where nothing was entered.
    struct Inputs {
        Pair ad[2];
        std::optional<double> water[2], air[2], t_ad[2], t[2];
    };

    // Whether a field holds more than blanks or its initial text.
    bool entered(LinField field);
    bool read_number(LinField field, std::optional<double>& value);
    bool read_pair(LinField field, Pair& pair);
    bool read_inputs(Inputs& in);
    bool needed(LinField field, const std::optional<double>& value);
    bool pressure_line(const Inputs& in, LinResult& lines);
    bool temperature_line(const Inputs& in, LinResult& lines);

    std::array<std::string, LIN_FIELD_COUNT> texts_;
};

} // namespace selvane
