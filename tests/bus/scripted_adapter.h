#pragma once

// An adapter whose echoes a test scripts character by character, for the
// cases a well-behaved bus never produces (threshold echoes, an echo lost in
// the middle of a byte, a node answering a wrong byte).

#include "link/auto_reset_event.h"
#include "link/ftdi_drv.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

namespace selvane::test {

class ScriptedAdapter final : public FtdiDriver {
  public:
    // Echo for the index-th character written (from 0): 0 to 255, or -1 for none.
    std::function<int(size_t index, uint8_t sent)> echo = [](size_t, uint8_t byte) { return byte; };
    std::vector<uint8_t> sent;

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags) override {
        if (flags == FT_LIST_NUMBER_ONLY)
            *static_cast<uint32_t*>(arg1) = 1;
        else
            std::snprintf(static_cast<char*>(arg2), FT_DESC_SIZE, "Seriell-ZX");
        return FT_OK;
    }
    FT_STATUS FT_OpenEx(const char*, uint32_t, FT_HANDLE* h) override {
        *h = this;
        return FT_OK;
    }
    FT_STATUS FT_SetBaudRate(FT_HANDLE, uint32_t) override { return FT_OK; }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, uint8_t, uint8_t, uint8_t) override {
        return FT_OK;
    }
    FT_STATUS FT_SetTimeouts(FT_HANDLE, uint32_t, uint32_t) override { return FT_OK; }
    FT_STATUS FT_SetFlowControl(FT_HANDLE, uint16_t, uint8_t, uint8_t) override { return FT_OK; }
    FT_STATUS FT_SetEventNotification(FT_HANDLE, uint32_t, AutoResetEvent* e) override {
        event_ = e;
        return FT_OK;
    }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE, uint8_t) override { return FT_OK; }
    FT_STATUS FT_GetLatencyTimer(FT_HANDLE, uint8_t* ms) override {
        *ms = 2;
        return FT_OK;
    }
    FT_STATUS FT_SetUSBParameters(FT_HANDLE, uint32_t, uint32_t) override { return FT_OK; }
    FT_STATUS FT_Purge(FT_HANDLE, uint32_t) override {
        queue_.clear();
        return FT_OK;
    }
    FT_STATUS FT_GetStatus(FT_HANDLE, uint32_t* rx, uint32_t* tx, uint32_t* ev) override {
        *rx = static_cast<uint32_t>(queue_.size());
        *tx = *ev = 0;
        return FT_OK;
    }
    FT_STATUS FT_Read(FT_HANDLE, uint8_t* buf, uint32_t n, uint32_t* got) override {
        *got = 0;
        while (*got < n && !queue_.empty()) {
            buf[(*got)++] = queue_.front();
            queue_.pop_front();
        }
        return FT_OK;
    }
    FT_STATUS FT_Write(FT_HANDLE, const uint8_t* buf, uint32_t n, uint32_t* written) override {
        for (uint32_t i = 0; i < n; ++i) {
            int e = echo(sent.size(), buf[i]);
            sent.push_back(buf[i]);
            if (e >= 0) queue_.push_back(static_cast<uint8_t>(e));
        }
        if (!queue_.empty() && event_) event_->signal();
        *written = n;
        return FT_OK;
    }
    FT_STATUS FT_SetRts(FT_HANDLE) override { return FT_OK; }
    FT_STATUS FT_ClrRts(FT_HANDLE) override { return FT_OK; }
    FT_STATUS FT_SetDtr(FT_HANDLE) override { return FT_OK; }
    FT_STATUS FT_ClrDtr(FT_HANDLE) override { return FT_OK; }
    FT_STATUS FT_Close(FT_HANDLE) override { return FT_OK; }

  private:
    AutoResetEvent* event_ = nullptr;
    std::deque<uint8_t> queue_;
};

// The bytes a run of bit characters carries (eight characters a byte, most
// significant bit first, 0xFE for a 1).
inline std::vector<uint8_t> bytes_of(const std::vector<uint8_t>& chars, size_t from = 0,
                                     size_t count = SIZE_MAX) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i + 8 <= chars.size() && bytes.size() < count; i += 8) {
        uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | (chars[i + k] > 0xF8));
        bytes.push_back(b);
    }
    return bytes;
}

} // namespace selvane::test
