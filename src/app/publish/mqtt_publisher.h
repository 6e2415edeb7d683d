#pragma once

// Publishes readings to an MQTT broker from threads of its own, so a broker
// that is slow or down never holds up the caller: messages wait in a bounded
// queue, the oldest dropped when it is full, and the number dropped is
// reported once the broker is back. The bus's status topic is "online" (retained)
// while connected, and the broker sets it to "offline" through the client's
// last will when the program goes away without stopping the publisher.
//
// The connection is kept by a network thread of ours, plain or TLS alike:
// after any failure (a refused port, an unknown host, a TLS error, a broker
// that went away) it tries again, waiting longer each time up to 30 s. A
// failure is reported once when the connection goes from up (or from the
// start) to failing, and "connected again" once it is back.

#include "app/publish/mqtt_settings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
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
    // the client cannot be set up (a CA file that cannot be read, say). An
    // unreachable broker is no error.
    bool start(std::string& error);
    // Queues a reading to the bus's topic leaf (see mqtt_topic) with QoS 1;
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

    // What became of the readings given to publish: acknowledged by the
    // broker, or dropped (the queue was full, or they were still waiting or
    // unacknowledged when the publisher stopped). After stop the two add up
    // to every reading given.
    struct Counts {
        uint64_t published = 0;
        uint64_t dropped = 0;
    };
    Counts counts();

    const MqttSettings& settings() const { return settings_; }

    // Called on the network thread.
    void on_connect(int rc);
    void on_disconnect();
    void on_publish(int mid);
    void on_message(const std::string& topic, const std::string& payload);
    void on_log(int level, const char* text);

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
    bool send_next(std::unique_lock<std::mutex>& lock);

    void run();
    void network();
    // Runs the client's loop until the connection fails; its result.
    int keep_connection();
    void connection_failed(int rc, int error, const char* cause = nullptr);
    // Waits while nothing ends the run; false when the publisher is stopping.
    bool pause(std::chrono::seconds wait);
    bool publish_now(const std::string& topic, const std::string& payload, bool retain,
                     bool reading);
    void report_dropped(std::unique_lock<std::mutex>& lock);
    void flush_before_stop();
    std::string broker() const;

    MqttSettings settings_;
    mosquitto* mosq_ = nullptr;
    std::thread thread_, network_;

    std::mutex mutex_; // guards every member below
    std::condition_variable changed_;
    std::deque<std::pair<std::string, std::string>> queue_; // topic and payload
    bool connected_ = false;
    bool stopping_ = false;      // no more readings are taken or handed on
    bool disconnecting_ = false; // the network thread ends after the disconnect
    bool failure_reported_ = false;
    bool answered_ = false; // the broker took the connection being tried
    std::chrono::steady_clock::time_point attempt_start_{};
    std::chrono::seconds backoff_{1};                        // before the next try
    std::chrono::steady_clock::time_point disconnect_end_{}; // gives up sending the disconnect
    int connack_ = 0;       // the broker's last refusal of a connection
    std::string log_error_; // the client library's last error line
    int outstanding_ = 0;   // QoS 1 messages the broker has not acknowledged
    uint64_t dropped_ = 0;  // since the last report
    Counts counts_;
    std::unordered_set<int> reading_mids_;        // readings handed on, not yet acknowledged
    std::unordered_set<int> early_acks_;          // acknowledged before their send call returned
    std::unordered_set<int> other_mids_;          // status messages, not counted
    std::map<std::string, std::string> retained_; // kept retained messages by topic
    std::deque<std::string> retained_due_;        // topics of retained_ to send
    std::vector<std::pair<std::string, MessageHandler>> subscriptions_;
};

} // namespace selvane
