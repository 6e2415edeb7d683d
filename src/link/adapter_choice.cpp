#include "link/adapter_choice.h"

#include "diag/report.h"
#include "link/ftdi_link.h"

#include <algorithm>
#include <cstring>

namespace selvane {

namespace {

// What a field of the choice is called in a refusal.
const char* field_name(AdapterKey::Field field) {
    return field == AdapterKey::Field::Serial ? "serial number" : "USB port";
}

// Reports head and, on the lines after it, the adapters found: as many as
// fit into a report, then how many more there are.
void refuse(const std::string& head, const std::vector<AdapterInfo>& adapters) {
    std::string text = head + "\nAdapters found:";
    if (adapters.empty()) text += " none";
    const size_t room = ERR_FORMAT_SIZE - 1;
    for (size_t i = 0; i < adapters.size(); ++i) {
        std::string entry = "\n" + adapter_text(adapters[i]);
        std::string more = "\nand " + std::to_string(adapters.size() - i) + " more";
        bool last = i + 1 == adapters.size();
        if (text.size() + entry.size() + (last ? 0 : more.size()) > room) {
            text += more;
            break;
        }
        text += entry;
    }
    err_report(ERR_ERROR, "%s", text.c_str());
}

void use_description(const std::string& description) {
    std::memset(ftdi_link.ftdi_desc, 0, FTDI_DESC_SIZE);
    std::memcpy(ftdi_link.ftdi_desc, description.data(),
                std::min<size_t>(description.size(), FTDI_DESC_SIZE - 1));
}

// The bus adapter's description, else the chip's factory one.
int choose_by_description(bool strict, AdapterKey& key) {
    char* desc = ftdi_link.ftdi_desc;
    int count = ftdi_list(FTDI_DESC_ADAPTER, desc);
    const char* chosen = FTDI_DESC_ADAPTER;
    if (count < 1) {
        count = ftdi_list(FTDI_DESC_COMPATIBLE, desc);
        if (count < 1) {
            err_report(ERR_ERROR, "No Interface '%s' found!", FTDI_DESC_ADAPTER);
            return -1;
        }
        err_report(ERR_WARNING,
                   "No Interface '%s' found, but compatible '%s'!\nTrying to connect...",
                   FTDI_DESC_ADAPTER, FTDI_DESC_COMPATIBLE);
        chosen = FTDI_DESC_COMPATIBLE;
    }
    if (count > 1 && strict) {
        std::vector<AdapterInfo> adapters;
        ftdi_list_adapters(adapters);
        refuse(std::to_string(count) + " Interfaces of type '" + chosen +
                   "' found, none opened: name one with usb:serial=SERIAL or usb:path=PATH!",
               adapters);
        return -1;
    }
    if (count > 1)
        err_report(ERR_INFO, "%d Interfaces of type '%s' found, using first available!", count,
                   chosen);
    key = {AdapterKey::Field::Description, desc};
    return 0;
}

// The one adapter whose serial number or port path is the choice's value.
int choose_by_field(const AdapterChoice& choice, AdapterKey& key) {
    std::vector<AdapterInfo> adapters;
    ftdi_list_adapters(adapters);
    std::vector<const AdapterInfo*> matches;
    for (const AdapterInfo& adapter : adapters)
        if (adapter_field(adapter, choice.by) == choice.value) matches.push_back(&adapter);
    const std::string which = std::string(field_name(choice.by)) + " '" + choice.value + "'";
    if (matches.empty()) {
        refuse("No Interface with " + which + " found!", adapters);
        return -1;
    }
    if (matches.size() > 1) {
        // Chips that share a serial number can still be told apart by their port.
        refuse(std::to_string(matches.size()) + " Interfaces with " + which +
                   " found, none opened: name one with usb:path=PATH!",
               adapters);
        return -1;
    }
    use_description(matches[0]->description);
    key = {choice.by, choice.value};
    return 0;
}

} // namespace

std::string adapter_text(const AdapterInfo& adapter) {
    std::string text = "'" + adapter.description + "'";
    if (!adapter.serial.empty()) text += " serial=" + adapter.serial;
    if (!adapter.path.empty()) text += " path=" + adapter.path;
    return text;
}

int ftdi_choose_adapter(const AdapterChoice& choice, AdapterKey& key) {
    if (choice.by == AdapterKey::Field::Description)
        return choose_by_description(choice.strict, key);
    return choose_by_field(choice, key);
}

} // namespace selvane
