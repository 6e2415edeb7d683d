#pragma once

// A Modbus TCP server, on libmodbus, that serves the latest readings as
// input registers (function 04; the map is in modbus_map.h) to any number
// of PLC and SCADA clients, from a thread of its own. It is read-only:
// every other function, writes included, is answered "illegal function".
// It answers its unit id and 255, which Modbus TCP clients send to a
// server that is no gateway; another unit id gets "gateway target device
// failed to respond". A client that sends garbage, stops halfway through a request
// or does not read its answers loses its connection after a short wait;
// the logger only ever hands over a new picture of the nodes under a lock.

#include "app/publish/listen_address.h"
#include "app/publish/modbus_map.h"
#include "app/publish/plant_cycle.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace selvane {

constexpr int MODBUS_DEFAULT_UNIT = 1;

class ModbusServer {
  public:
    explicit ModbusServer(int unit = MODBUS_DEFAULT_UNIT) : unit_(unit) {}
    ~ModbusServer();
    ModbusServer(const ModbusServer&) = delete;
    ModbusServer& operator=(const ModbusServer&) = delete;

    // Listens on the address and starts serving; false, and why in error,
    // when it cannot.
    bool start(const ListenAddress& address, std::string& error);
    // The nodes after a cycle, each with its newest reading.
    void update(const PlantCycle& cycle);
    void stop();

  private:
    void run();
    // Answers one request of the client; false when its connection is to go.
    bool serve(int fd);
    void accept_client();

    const int unit_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1}; // written to stop the thread
    std::vector<int> clients_;
    std::thread thread_;

    std::mutex mutex_; // guards the three members below
    std::vector<ModbusNode> nodes_;
    int64_t wall_ms_ = 0; // the logger's wall time at the last update
    std::chrono::steady_clock::time_point updated_{};
};

} // namespace selvane
