#pragma once

// Which adapter the link opens: by description as the bus has always found
// its adapter, or the one adapter with a given serial number or USB port
// path, for a computer with one adapter per bus. A refusal names the
// adapters that were found, so the operator can name the right one.

#include "link/port.h"

#include <string>
#include <vector>

namespace selvane {

struct AdapterChoice {
    // Description: the bus adapter's description, else the chip's factory
    // one. Serial, Path: the adapter whose serial number or port path is value.
    AdapterKey::Field by = AdapterKey::Field::Description;
    std::string value = {};
    // Several adapters of the description are refused instead of opening the first.
    bool strict = false;
    bool operator==(const AdapterChoice&) const = default;
};

// "'Seriell-ZX' serial=A1 path=1-1.4.2"; what is unknown is left out.
std::string adapter_text(const AdapterInfo& adapter);

// Finds the adapter the choice names: its description goes into ftdi_desc
// and key names it for the port's open. -1 after an Error report.
int ftdi_choose_adapter(const AdapterChoice& choice, AdapterKey& key);

} // namespace selvane
