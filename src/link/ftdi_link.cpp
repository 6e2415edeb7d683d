#include "link/ftdi_link.h"

#include "diag/report.h"
#include "diag/sound.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace selvane {

FtdiLinkState ftdi_link;

namespace {

Port* backend = nullptr;

Port& port() {
    ERR_ASSERT(backend != nullptr);
    return *backend;
}

// Runs call on the opened adapter's port; on a closed link it fails, as a
// call on a dead handle would.
template <class F> PortStatus opened(F&& call) {
    Port* p = ftdi_link.ftdi_handle;
    return p ? call(*p) : PortStatus::NotOpen;
}

void purge_both() {
    opened([](Port& p) { return p.purge(); });
}

// One configuration step of ftdi_open: true when it succeeded.
bool setup_step(PortStatus status, const char* message) {
    if (status == PortStatus::Ok) return true;
    err_report(ERR_ERROR, "%s", message);
    return false;
}

bool setup_step(const LineParameter& parameter, const char* message) {
    return setup_step(opened([&](Port& p) { return p.configure(parameter); }), message);
}

int configure_adapter(const AdapterKey& key) {
    FtdiLinkState& l = ftdi_link;
    if (!setup_step(port().open(key, l.ftdi_adapter), "Opening Interface failed (OP)!")) return -1;
    l.ftdi_handle = &port();
    bool ok = setup_step(Baud{9600}, "Interface Setup failed! (BD)") &&
              setup_step(Framing{8, StopBits::One, Parity::None}, "Interface Setup failed! (DC)") &&
              setup_step(Timeouts{5000, 1000}, "Interface Setup failed! (TO)") &&
              setup_step(Flow{FlowControl::None}, "Interface Setup failed! (FLOW)");
    if (!ok) {
        // A logger that opens the link again must find the adapter free.
        l.ftdi_handle->close();
        l.ftdi_handle = nullptr;
        l.ftdi_adapter = {};
        return -1;
    }
    setup_step(Latency{2}, "Interface Setup failed! (LATENCY)");
    setup_step(TransferSize{64, 64}, "Interface Setup failed! (BUFFERSIZE)");
    purge_both();
    return 0;
}

// Records a shutdown failure; only the first one is reported.
void shutdown_step(PortStatus status, const char* message, bool& failed) {
    if (status == PortStatus::Ok) return;
    if (!failed) err_report(ERR_ERROR, "%s", message);
    failed = true;
}

int set_line(ModemLine line, int level, const char* message) {
    if (opened([&](Port& p) { return p.set_modem_line(line, level == 0); }) == PortStatus::Ok)
        return 0;
    err_report(ERR_ERROR, "%s", message);
    return -1;
}

} // namespace

void ftdi_set_port(Port* p) {
    backend = p;
}

Port* ftdi_port() {
    return backend;
}

void ftdi_link_reset() {
    ftdi_link = FtdiLinkState{};
}

int ftdi_list_adapters(std::vector<AdapterInfo>& adapters) {
    adapters.clear();
    if (port().list(adapters) != PortStatus::Ok) return -1;
    return static_cast<int>(adapters.size());
}

bool ftdi_desc_matches(const std::string& description, const char* prefix) {
    size_t n = prefix ? std::strlen(prefix) : 0;
    return n == 0 || description.substr(0, FTDI_DESC_SIZE - 1).compare(0, n, prefix, n) == 0;
}

int ftdi_list(const char* prefix, char* out,
              const std::function<void(const AdapterInfo&)>& on_match) {
    std::vector<AdapterInfo> adapters;
    if (ftdi_list_adapters(adapters) < 0) return -1;

    int count = 0;
    for (const AdapterInfo& adapter : adapters) {
        if (!ftdi_desc_matches(adapter.description, prefix)) continue;
        // As the driver reports it: at most 63 characters.
        const std::string desc = adapter.description.substr(0, FTDI_DESC_SIZE - 1);
        std::memset(out, 0, FTDI_DESC_SIZE);
        std::memcpy(out, desc.data(), desc.size());
        if (on_match) on_match(adapter);
        ++count;
    }
    return count;
}

int ftdi_open() {
    ERR_ASSERT_AS(ftdi_link.ftdi_init == 0, "ftdi_init == 0");
    AdapterKey key;
    if (ftdi_choose_adapter(ftdi_link.ftdi_choice, key) != 0) return -1;
    if (configure_adapter(key) != 0) return -1;
    ftdi_link.ftdi_init = 1;
    return 0;
}

int ftdi_close() {
    FtdiLinkState& l = ftdi_link;
    ERR_ASSERT_AS(l.ftdi_init != 0, "ftdi_init != 0");
    l.ftdi_init = 0;
    bool failed = false;
    shutdown_step(opened([](Port& p) { return p.configure(Flow{FlowControl::None}); }),
                  "Interface Shutdown failed! (FLOW)", failed);
    shutdown_step(opened([](Port& p) { return p.set_modem_line(ModemLine::Rts, false); }),
                  "Interface Shutdown failed! (CRTS)", failed);
    shutdown_step(opened([](Port& p) { return p.close(); }), "Interface Shutdown failed! (CLOSE)",
                  failed);
    l.ftdi_handle = nullptr;
    l.ftdi_adapter = {};
    return failed ? -1 : 0;
}

int ftdi_write(const uint8_t* bytes, int length) {
    if (length < 1) return 0;
    size_t written = 0;
    PortStatus status = opened([&](Port& p) { return p.write(bytes, length, written); });
    if (status != PortStatus::Ok || written < static_cast<size_t>(length)) {
        sys_beep(SysSound::Default);
        purge_both();
        return -1;
    }
    return 0;
}

void ftdi_rx_begin(int want) {
    FtdiLinkState& l = ftdi_link;
    l.ftdi_rx_count = 0;
    l.ftdi_rx_want = want;
    // Whatever waits is left over from earlier traffic; failures change nothing here.
    opened([](Port& p) {
        size_t waiting = 0;
        PortStatus status = p.waiting(waiting);
        if (status != PortStatus::Ok || waiting == 0) return status;
        uint8_t scratch[FTDI_RX_SIZE];
        size_t got = 0;
        return p.read(scratch, std::min<size_t>(waiting, FTDI_RX_SIZE), {}, got);
    });
}

int ftdi_receive(uint8_t* out, int room) {
    uint8_t scratch[FTDI_RX_SIZE];
    size_t got = 0;
    PortStatus status = opened([&](Port& p) {
        return p.read(scratch, FTDI_RX_SIZE, std::chrono::milliseconds(FTDI_RX_WAIT_MS), got);
    });
    if (status != PortStatus::Ok) {
        purge_both();
        return 0;
    }
    std::copy_n(scratch, std::min<size_t>(got, std::max(room, 0)), out);
    return static_cast<int>(got);
}

int ftdi_rx_wait() {
    FtdiLinkState& l = ftdi_link;
    int room = std::max(0, std::min(l.ftdi_rx_want, FTDI_RX_SIZE - l.ftdi_rx_count));
    int got = ftdi_receive(l.ftdi_rx_buf + l.ftdi_rx_count, room);
    int stored = std::min(got, room);
    l.ftdi_rx_count += stored;
    l.ftdi_rx_want -= stored;
    return got;
}

int ftdi_set_rts(int level) {
    return set_line(ModemLine::Rts, level, "SetRTS failed! (CRTS)");
}

int ftdi_set_dtr(int level) {
    return set_line(ModemLine::Dtr, level, "SetDTR failed! (CDTR)");
}

int ftdi_get_latency() {
    uint8_t ms = 0;
    if (opened([&](Port& p) { return p.latency(ms); }) == PortStatus::Ok) return ms;
    err_report(ERR_ERROR, "FT_GetLatencyTimer() failed");
    return -1;
}

} // namespace selvane
