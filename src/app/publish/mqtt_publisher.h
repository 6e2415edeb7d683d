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
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

    // Keeps payload as the retained message of topic (a whole topic, not a
    // leaf) and sends it ahead of the readings, never dropped, now and again
    // on every connection; an empty payload removes the broker's retained
    // message. Never blocks; also while stopping.
    void keep_retained(const std::string& topic, std::string payload);
    // Sends every kept retained message again.
    void resend_retained();
    using MessageHandler =
        std::function<void(const std::string& topic, const std::string& payload)>;
    // Subscribes to filter on every connection; on_message is called on the
    // client's network thread for each message. Before start.
    void subscribe(const std::string& filter, MessageHandler on_message);

    const MqttSettings& settings() const { return settings_; }

    // Called on the client's network thread.
    void on_connect(int rc);
    void on_disconnect();
    void on_publish(int mid);
    void on_message(const std::string& topic, const std::string& payload);

  private:
    struct Message {
        std::string topic, payload;
        bool retain;
    };
    // Whether a message waits to be sent; the next one, kept retained
    // messages first. With the lock held.
    bool message_due() const;
    Message next_message();
    void give_back(Message m);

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
    int outstanding_ = 0;                         // QoS 1 messages the broker has not acknowledged
    uint64_t dropped_ = 0;                        // since the last report
    std::map<std::string, std::string> retained_; // kept retained messages by topic
    std::deque<std::string> retained_due_;        // topics of retained_ to send
    std::vector<std::pair<std::string, MessageHandler>> subscriptions_;
};

} // namespace selvane
