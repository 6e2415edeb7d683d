#pragma once

// Publishes readings to an MQTT broker from a thread of its own, so a broker
// that is slow or down never holds up the caller: messages wait in a bounded
// queue, the oldest dropped when it is full, and the number dropped is
// reported once the broker is back. The bus's status topic is "online" (retained)
// while connected, and the broker sets it to "offline" through the client's
// last will when the program goes away without stopping the publisher.

#include "app/publish/mqtt_settings.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

struct mosquitto;

namespace selvane {

class MqttPublisher {
  public:
    explicit MqttPublisher(MqttSettings settings);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets the client up and starts connecting; false, and why in error, when
    // the client cannot be set up. An unreachable broker is no error.
    bool start(std::string& error);
    // Queues a message to the bus's topic leaf (see mqtt_topic) with QoS 1;
    // never blocks.
    void publish(const std::string& topic, std::string payload);
    // Sends what is queued while the broker takes it (a few seconds at most),
    // sets the status "offline" and disconnects.
    void stop();

    const MqttSettings& settings() const { return settings_; }

    // Called on the client's network thread.
    void on_connect(int rc);
    void on_disconnect();
    void on_publish(int mid);

  private:
    void run();
    bool publish_now(const std::string& topic, const std::string& payload, bool retain, int* mid);
    void report_dropped(std::unique_lock<std::mutex>& lock);
    void flush_before_stop();

    MqttSettings settings_;
    mosquitto* mosq_ = nullptr;
    std::thread thread_;

    std::mutex mutex_; // guards every member below
    std::condition_variable changed_;
    std::deque<std::pair<std::string, std::string>> queue_; // topic and payload
    bool connected_ = false;
    bool stopping_ = false;
    int outstanding_ = 0;  // QoS 1 messages the broker has not acknowledged
    uint64_t dropped_ = 0; // since the last report
};

} // namespace selvane
