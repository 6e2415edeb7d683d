#pragma once

// What the coefficient editor decides: the texts it shows for a node, how
// Transfer packs them back into the coefficient bytes, Reset, and taking the
// level linearisation's results. The window and the command line both work
// through it; it never talks to the bus.

#include "engine/node_table.h"
#include "operator/calibration/coeff_fields.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

struct LinResult;

// Asks the operator a question with OK and Cancel; true for OK.
using AskOk = std::function<bool(const char* question)>;

constexpr const char* RESET_QUESTION = "Reset ALL Coefficents [0..x] to 0xFF/255?";
constexpr const char* OVERWRITE_QUESTION = "(Some) Coefficients already set. Overwrite?";

class CoeffEditor {
  public:
    CoeffEditor();

    // Takes a fresh copy of the selected node and fills the fields of its
    // type; the set points keep their texts.
    void show();
    // The window's caption for the copy: the present caption up to its first
    // blank, then " - Adr.: %04X, Type: %d".
    std::string caption(std::string_view present) const;
    // "%02d: %d" for every coefficient byte read.
    std::vector<std::string> list_lines() const;
    unsigned groups() const { return coeff_groups(coeff_layout(node.typ)); }

    std::string& text(CoeffField field) { return texts_[static_cast<int>(field)]; }
    const std::string& text(CoeffField field) const { return texts_[static_cast<int>(field)]; }

    // Takes the fields into the copy and, when any differed, the copy into
    // the table. False when a value was refused (reported; the editor stays
    // open); true when the editor closes.
    bool press_transfer();
    // Erases the type's coefficient bytes in the copy and the table once the
    // question is answered OK; false when it was not (the editor stays open).
    bool press_reset(const AskOk& ask);
    // "Calc. Coeffs.": whether the linearisation may run, asking first when
    // the node showed coefficients already set.
    bool may_linearise(const AskOk& ask) const;
    // Puts the linearisation's results into the level fields.
    void take_linearisation(const LinResult& lin);

    NodeRecord node{};                  // working copy of the selected record
    bool changed = false;               // Transfer stored a field that differed
    bool transfer = false;              // the copy went back into the table: write it to the node
    int shown_par_id = 255;             // level layout: the Par.-ID as shown
    std::array<float, 4> shown_level{}; // level layout: PX0, PX1, TX0, TX1 as shown

  private:
    std::array<std::string, COEFF_FIELD_COUNT> texts_;
};

} // namespace selvane
