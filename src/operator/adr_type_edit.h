#pragma once

// What the address and type dialog shows and decides: the copy of the
// selected node, the caption, the type entries, the decimal address, the
// serial-number file and the steps of "Transfer...". The window only moves
// texts between its controls and these functions.

#include "engine/node_table.h"
#include "operator/sno_file.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// The serial-number file armed for logging, for the whole run; empty when
// none is armed. (A name may begin with "0": "0100.txt" is armed like any.)
extern std::string sno_file;

bool sno_file_armed();
// The last address "Auto SNO" read from the armed file, -1 when none: a
// Transfer of its proposal checks that nobody has logged another since.
extern long sno_seen_last;

// An address as the two address fields show it: "%04X" and "%d".
struct AddressTexts {
    std::string hex;
    std::string dec;
};

// The controls' contents right after the dialog shows (Windows-1252).
struct AdrTypeView {
    std::string caption;
    AddressTexts adr;
    std::vector<std::string> types; // one entry per catalogue row
    int type_entry = -1;            // the entry of the node's type, -1 for none
    std::string type_text;          // the combo box's text
    std::string details;
};

// Where "Transfer..." goes after its checks.
enum class TransferStep {
    StayOpen, // a typed value was refused and reported
    Conflict, // another node answers at the new or temporary address (reported); stay open
    Close,    // nothing changed: no transfer
    Ask,      // ask the operator question(), then confirm() on OK
};

class AdrTypeEdit {
  public:
    NodeRecord node{};     // working copy of the selected record
    bool changed = false;  // a new address or type was taken into node
    bool transfer = false; // confirmed and stored over the selected record

    // Opens the dialog on the selected node; caption is the window's present caption.
    AdrTypeView show(std::string_view caption);
    // The checks of "Transfer..." on the typed texts (the type text as the
    // combo box holds it, Windows-1252), or on numbers already read. A
    // refusal or a conflict leaves the copy as the last check that passed.
    TransferStep check(std::string_view adr_text, std::string_view type_text);
    TransferStep check(long adr, long typ);
    std::string question() const;
    // After the operator's OK: stores the copy. While a serial-number file
    // is armed, it is opened and locked first, and the line that logs the
    // change is kept for log_sno; the file stays locked until then. False
    // (reported, nothing stored) when the file cannot take the line, or when
    // another program logged an address since "Auto SNO" proposed this one.
    bool confirm(std::string_view type_text);
    // Once the node has confirmed its new address and type: appends the kept
    // line and lets go of the file. False (reported) when the line could not
    // be written. Nothing to do without a kept line.
    bool log_sno();
    // Lets go of the file without logging: the node was not changed.
    void drop_sno();

    // "Auto SNO" for a numbering step that runs through to the end without
    // the operator (the command line): the file is locked from reading the
    // last line until log_sno or drop_sno, waiting for other programs while
    // keep_waiting allows. Reports as "Auto SNO" does; nothing, unreported,
    // when keep_waiting gave up.
    std::optional<AddressTexts> auto_sno_locked(const std::string& file,
                                                const std::function<bool()>& keep_waiting);

  private:
    bool open_armed_file();
    // The type the combo box's text stands for: a catalogue entry's code,
    // the node's own type while its shown text is unedited, else the text
    // read as a whole number; nothing (reported) when it is none of these.
    std::optional<long> type_of_text(std::string_view type_text) const;

    std::string shown_type_text_; // the combo box's text when the dialog showed

    SnoFile sno_;          // the armed file while it is locked
    std::string sno_line_; // the line to log once the node confirmed
};

// The combo box entry of catalogue row row: "%d  '%s'".
std::string type_entry(int row);
// What stands in the combo box for type code typ when it is chosen from a
// script: its entry when catalogued, else the bare number.
std::string type_text_for(int typ);
// The description shown for the combo box's text: the row of the entry it
// matches, else "Unknown Type".
std::string type_details(std::string_view type_text);

// The decimal address field read into both fields; nothing (reported) when
// outside 1..65535.
std::optional<AddressTexts> decimal_address(std::string_view text);

// "Auto SNO" on file: arms it and proposes the address after its last
// line's, or reports why not and disarms. A file that another program has
// locked for appending is reported as in use.
std::optional<AddressTexts> auto_sno(const std::string& file);

} // namespace selvane
