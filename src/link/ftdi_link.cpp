#include "link/ftdi_link.h"

#include "diag/report.h"
#include "diag/sound.h"
#include "link/clock.h"

#include <chrono>
#include <cstring>

namespace selvane {

FtdiLinkState ftdi_link;

namespace {

FtdiDriver* driver = nullptr;

FtdiDriver& drv() {
    ERR_ASSERT(driver != nullptr);
    return *driver;
}

void purge_both() {
    drv().FT_Purge(ftdi_link.ftdi_handle, FT_PURGE_RX | FT_PURGE_TX);
}

// One configuration step of ftdi_open: true when it succeeded.
bool setup_step(FT_STATUS status, const char* message) {
    if (status == FT_OK) return true;
    err_report(ERR_ERROR, "%s", message);
    return false;
}

// Finds the adapter and stores its description in ftdi_desc; -1 when none.
int choose_adapter() {
    int count = ftdi_list(FTDI_DESC_ADAPTER, ftdi_link.ftdi_desc);
    const char* chosen = FTDI_DESC_ADAPTER;
    if (count < 1) {
        count = ftdi_list(FTDI_DESC_COMPATIBLE, ftdi_link.ftdi_desc);
        if (count < 1) {
            err_report(ERR_ERROR, "No Interface '%s' found!", FTDI_DESC_ADAPTER);
            return -1;
        }
        err_report(ERR_WARNING,
                   "No Interface '%s' found, but compatible '%s'!\nTrying to connect...",
                   FTDI_DESC_ADAPTER, FTDI_DESC_COMPATIBLE);
        chosen = FTDI_DESC_COMPATIBLE;
    }
    if (count > 1)
        err_report(ERR_INFO, "%d Interfaces of type '%s' found, using first available!", count,
                   chosen);
    return 0;
}

int configure_adapter() {
    FtdiLinkState& l = ftdi_link;
    FtdiDriver& d = drv();
    if (!setup_step(d.FT_OpenEx(l.ftdi_desc, FT_OPEN_BY_DESCRIPTION, &l.ftdi_handle),
                    "Opening Interface failed (OP)!"))
        return -1;
    FT_HANDLE h = l.ftdi_handle;
    if (!setup_step(d.FT_SetBaudRate(h, 9600), "Interface Setup failed! (BD)")) return -1;
    if (!setup_step(d.FT_SetDataCharacteristics(h, 8, 0, 0), "Interface Setup failed! (DC)"))
        return -1;
    if (!setup_step(d.FT_SetTimeouts(h, 5000, 1000), "Interface Setup failed! (TO)")) return -1;
    if (!setup_step(d.FT_SetFlowControl(h, 0, 0, 0), "Interface Setup failed! (FLOW)")) return -1;
    l.hEvent = std::make_unique<AutoResetEvent>();
    if (!setup_step(d.FT_SetEventNotification(h, FT_EVENT_RXCHAR, l.hEvent.get()),
                    "Interface Setup failed! (EVNO)"))
        return -1;
    setup_step(d.FT_SetLatencyTimer(h, 2), "Interface Setup failed! (LATENCY)");
    setup_step(d.FT_SetUSBParameters(h, 64, 64), "Interface Setup failed! (BUFFERSIZE)");
    purge_both();
    return 0;
}

// Records a shutdown failure; only the first one is reported.
void shutdown_step(FT_STATUS status, const char* message, bool& failed) {
    if (status == FT_OK) return;
    if (!failed) err_report(ERR_ERROR, "%s", message);
    failed = true;
}

} // namespace

void ftdi_set_driver(FtdiDriver* d) {
    driver = d;
}

FtdiDriver* ftdi_driver() {
    return driver;
}

void ftdi_link_reset() {
    ftdi_link = FtdiLinkState{};
}

int ftdi_list(const char* prefix, char* out, const std::function<void(const char*)>& on_match) {
    size_t n = prefix ? std::strlen(prefix) : 0;
    uint32_t devices = 0;
    if (drv().device_count(devices) != FT_OK) return -1;

    int count = 0;
    for (uint32_t i = 0; i < devices; ++i) {
        char desc[FT_DESC_SIZE] = {};
        if (drv().device_description(i, desc) != FT_OK) continue;
        desc[FT_DESC_SIZE - 1] = '\0'; // a driver that fills all 64 characters must not run us off
        if (n != 0 && std::strncmp(desc, prefix, n) != 0) continue;
        std::memcpy(out, desc, FT_DESC_SIZE);
        if (on_match) on_match(desc);
        ++count;
    }
    return count;
}

int ftdi_open() {
    ERR_ASSERT_AS(ftdi_link.ftdi_init == 0, "ftdi_init == 0");
    if (choose_adapter() != 0) return -1;
    if (configure_adapter() != 0) return -1;
    ftdi_link.ftdi_init = 1;
    return 0;
}

int ftdi_close() {
    FtdiLinkState& l = ftdi_link;
    ERR_ASSERT_AS(l.ftdi_init != 0, "ftdi_init != 0");
    l.ftdi_init = 0;
    bool failed = false;
    shutdown_step(drv().FT_SetFlowControl(l.ftdi_handle, 0, 0, 0),
                  "Interface Shutdown failed! (FLOW)", failed);
    shutdown_step(drv().FT_ClrRts(l.ftdi_handle), "Interface Shutdown failed! (CRTS)", failed);
    ERR_ASSERT_AS(l.hEvent, "hEvent");
    l.hEvent->signal();
    l.hEvent.reset();
    shutdown_step(drv().FT_Close(l.ftdi_handle), "Interface Shutdown failed! (CLOSE)", failed);
    l.ftdi_handle = nullptr;
    return failed ? -1 : 0;
}

int ftdi_write(const uint8_t* bytes, int length) {
    if (length < 1) return 0;
    uint32_t written = 0;
    FT_STATUS status = drv().FT_Write(ftdi_link.ftdi_handle, bytes, length, &written);
    if (status != FT_OK || written < static_cast<uint32_t>(length)) {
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
    uint32_t rx = 0, tx = 0, events = 0;
    if (drv().FT_GetStatus(l.ftdi_handle, &rx, &tx, &events) == FT_OK && rx > 0) {
        uint8_t scratch[FTDI_RX_SIZE];
        uint32_t got = 0;
        drv().FT_Read(l.ftdi_handle, scratch, rx < FTDI_RX_SIZE ? rx : FTDI_RX_SIZE, &got);
    }
    if (l.hEvent) clock().wait(*l.hEvent, Clock::duration::zero());
}

int ftdi_rx_wait() {
    FtdiLinkState& l = ftdi_link;
    if (!l.hEvent || !clock().wait(*l.hEvent, std::chrono::milliseconds(FTDI_RX_WAIT_MS))) return 0;
    uint32_t rx = 0, tx = 0, events = 0;
    if (drv().FT_GetStatus(l.ftdi_handle, &rx, &tx, &events) != FT_OK || rx == 0) return 0;
    if (rx > FTDI_RX_SIZE) rx = FTDI_RX_SIZE;

    uint8_t scratch[FTDI_RX_SIZE];
    uint32_t got = 0;
    if (drv().FT_Read(l.ftdi_handle, scratch, rx, &got) != FT_OK || got < rx) {
        purge_both();
        return 0;
    }
    for (uint32_t i = 0; i < got; ++i) {
        if (l.ftdi_rx_want <= 0 || l.ftdi_rx_count >= FTDI_RX_SIZE) continue;
        l.ftdi_rx_buf[l.ftdi_rx_count++] = scratch[i];
        --l.ftdi_rx_want;
    }
    return static_cast<int>(got);
}

int ftdi_set_rts(int level) {
    FT_HANDLE h = ftdi_link.ftdi_handle;
    if ((level == 0 ? drv().FT_SetRts(h) : drv().FT_ClrRts(h)) == FT_OK) return 0;
    err_report(ERR_ERROR, "SetRTS failed! (CRTS)");
    return -1;
}

int ftdi_set_dtr(int level) {
    FT_HANDLE h = ftdi_link.ftdi_handle;
    if ((level == 0 ? drv().FT_SetDtr(h) : drv().FT_ClrDtr(h)) == FT_OK) return 0;
    err_report(ERR_ERROR, "SetDTR failed! (CDTR)");
    return -1;
}

int ftdi_get_latency() {
    uint8_t ms = 0;
    if (drv().FT_GetLatencyTimer(ftdi_link.ftdi_handle, &ms) == FT_OK) return ms;
    err_report(ERR_ERROR, "FT_GetLatencyTimer() failed");
    return -1;
}

std::string ftdi_opened_serial() {
    if (!ftdi_link.ftdi_init) return {};
    return drv().opened_serial(ftdi_link.ftdi_handle);
}

} // namespace selvane
