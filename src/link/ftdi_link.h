#pragma once

// The interface link: finds, opens, configures and closes the bus adapter and
// offers the bus layer writing, bounded waiting for received characters and
// the RTS/DTR lines. One adapter per process; all state is in ftdi_link.

#include "link/auto_reset_event.h"
#include "link/ftdi_drv.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace selvane {

constexpr const char* FTDI_DESC_ADAPTER = "Seriell-ZX";
constexpr const char* FTDI_DESC_COMPATIBLE = "FT232R USB UART";
constexpr int FTDI_RX_SIZE = 256;
constexpr int FTDI_RX_WAIT_MS = 50;

struct FtdiLinkState {
    int ftdi_init = 0; // 1 after a complete ftdi_open, 0 before and after ftdi_close
    FT_HANDLE ftdi_handle = nullptr;
    std::unique_ptr<AutoResetEvent> hEvent; // signalled by the driver when characters arrive
    char ftdi_desc[FT_DESC_SIZE] = {};      // description of the adapter to open
    uint8_t ftdi_rx_buf[FTDI_RX_SIZE] = {}; // bytes received since the last ftdi_rx_begin
    int ftdi_rx_count = 0;                  // bytes stored in ftdi_rx_buf
    int ftdi_rx_want = 0;                   // further bytes ftdi_rx_buf accepts
};

extern FtdiLinkState ftdi_link;

// The driver backend the link talks to; the caller keeps ownership.
void ftdi_set_driver(FtdiDriver* driver);
FtdiDriver* ftdi_driver();
// Forgets all link state (tests start from a closed link).
void ftdi_link_reset();

// Number of adapters whose description begins with prefix (all when prefix is
// null or empty), or -1 when the driver cannot report the device count. out
// (FT_DESC_SIZE characters) receives the last matching description; each
// match is also handed to on_match when given.
int ftdi_list(const char* prefix, char* out,
              const std::function<void(const char*)>& on_match = nullptr);
int ftdi_open();
int ftdi_close();
int ftdi_write(const uint8_t* bytes, int length);
void ftdi_rx_begin(int want);
int ftdi_rx_wait();
int ftdi_set_rts(int level);
int ftdi_set_dtr(int level);
int ftdi_get_latency();
// The serial number of the open adapter; empty while the link is closed or
// when the adapter has none.
std::string ftdi_opened_serial();

} // namespace selvane
