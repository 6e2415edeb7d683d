#pragma once

// A real MQTT broker (mosquitto) on a free loopback port with a config file
// of its own, and a subscriber that records what arrives. Network waits are
// real and bounded: a broker cannot run in virtual time.

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace selvane::test {

class MqttBroker {
  public:
    explicit MqttBroker(const std::filesystem::path& dir);
    // Adds a TLS listener on a port of its own, with a certificate for
    // 127.0.0.1 signed by a CA made for the test; false when openssl fails.
    bool add_tls_listener();
    int tls_port() const { return tls_port_; }
    std::string ca_file() const;
    // Appends lines to the configuration; before start.
    void add_config(const std::string& lines);
    // Keeps sessions and queued messages in the broker's directory across a
    // restart, however many it queues for a client.
    void keep_messages();
    ~MqttBroker();
    // Starts the broker and waits until it takes connections; false when it does not.
    bool start();
    void stop();
    // Freezes the broker (SIGSTOP): it keeps its connections but answers
    // nothing until resume.
    void freeze();
    void resume();
    int port() const { return port_; }
    std::string url(const std::string& prefix) const;

  private:
    std::filesystem::path config_;
    int port_ = 0;
    int tls_port_ = 0;
    pid_t pid_ = -1;
};

struct MqttMessage {
    std::string topic, payload;
    int qos;
    bool retain;
};

class MqttSubscriber {
  public:
    // With a client id the session is persistent: the broker keeps the
    // subscription and queues what arrives while the subscriber is away.
    MqttSubscriber(int port, const std::string& filter, const std::string& persistent_id = {});
    ~MqttSubscriber();
    // Waits until seen holds for the messages so far, at most timeout.
    bool wait_for(const std::function<bool(const std::vector<MqttMessage>&)>& seen,
                  std::chrono::seconds timeout = std::chrono::seconds(10));
    std::vector<MqttMessage> messages();
    // Waits until the broker has confirmed the subscription.
    bool subscribed(std::chrono::seconds timeout = std::chrono::seconds(10));

    void on_message(const mosquitto_message* m);
    void on_connect();
    void on_subscribe();

  private:
    mosquitto* mosq_;
    std::string filter_;
    std::mutex mutex_; // guards messages_ and subscribed_
    std::condition_variable arrived_;
    std::vector<MqttMessage> messages_;
    bool subscribed_ = false;
};

} // namespace selvane::test
