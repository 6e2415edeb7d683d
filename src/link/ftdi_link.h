#pragma once

// The interface link: finds, opens, configures and closes the bus adapter and
// offers the bus layer writing, bounded waiting for received characters and
// the RTS/DTR lines. One adapter per process; all state is in ftdi_link.

#include "link/adapter_choice.h"
#include "link/port.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace selvane {

constexpr const char* FTDI_DESC_ADAPTER = "Seriell-ZX";
constexpr const char* FTDI_DESC_COMPATIBLE = "FT232R USB UART";
// A description is at most 63 characters and a zero byte.
constexpr int FTDI_DESC_SIZE = 64;
constexpr int FTDI_RX_SIZE = 256;
constexpr int FTDI_RX_WAIT_MS = 50;

struct FtdiLinkState {
    int ftdi_init = 0;           // 1 after a complete ftdi_open, 0 before and after ftdi_close
    Port* ftdi_handle = nullptr; // the port the adapter was opened through; null while closed
    char ftdi_desc[FTDI_DESC_SIZE] = {};    // description of the adapter to open
    uint8_t ftdi_rx_buf[FTDI_RX_SIZE] = {}; // bytes received since the last ftdi_rx_begin
    int ftdi_rx_count = 0;                  // bytes stored in ftdi_rx_buf
    int ftdi_rx_want = 0;                   // further bytes ftdi_rx_buf accepts
    AdapterChoice ftdi_choice;              // which adapter ftdi_open looks for
    AdapterInfo ftdi_adapter;               // the adapter opened: its serial names the bus
};

extern FtdiLinkState ftdi_link;

// The backend the link opens adapters through; the caller keeps ownership.
void ftdi_set_port(Port* port);
Port* ftdi_port();
// Forgets all link state (tests start from a closed link).
void ftdi_link_reset();

// Number of adapters whose description begins with prefix (all when prefix is
// null or empty), or -1 when the adapters cannot be listed. out
// (FTDI_DESC_SIZE characters) receives the last matching description; each
// match is also handed to on_match when given.
int ftdi_list(const char* prefix, char* out,
              const std::function<void(const AdapterInfo&)>& on_match = nullptr);
// Whether a description counts for prefix: its first characters (at most
// 63) equal the prefix exactly; every description counts for an empty one.
bool ftdi_desc_matches(const std::string& description, const char* prefix);
// Every adapter the backend sees, in listing order: their number, or -1
// when they cannot be listed.
int ftdi_list_adapters(std::vector<AdapterInfo>& adapters);
int ftdi_open();
int ftdi_close();
int ftdi_write(const uint8_t* bytes, int length);
void ftdi_rx_begin(int want);
int ftdi_rx_wait();
// One wait of at most FTDI_RX_WAIT_MS for received bytes: what arrived (at
// most FTDI_RX_SIZE) is taken from the adapter and its first room bytes are
// copied to out. The number taken, 0 when none arrived or the read failed.
// ftdi_rx_wait is this wait for ftdi_rx_buf; the bus layer receives into
// buffers of its own.
int ftdi_receive(uint8_t* out, int room);
int ftdi_set_rts(int level);
int ftdi_set_dtr(int level);
int ftdi_get_latency();

} // namespace selvane
