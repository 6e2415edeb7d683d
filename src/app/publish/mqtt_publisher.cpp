#include "app/publish/mqtt_publisher.h"

#include "app/publish/mqtt_topics.h"
#include "diag/report.h"
#include "operator/bus_identity.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>

namespace selvane {

namespace {

constexpr int KEEPALIVE_S = 30;
// At most this many messages handed to the client library and not yet
// acknowledged, so its own queue stays small too.
constexpr int MAX_OUTSTANDING = 20;
constexpr auto STOP_WAIT = std::chrono::seconds(3);
constexpr int QOS = 1;

MqttPublisher& self(void* obj) {
    return *static_cast<MqttPublisher*>(obj);
}

void connected(mosquitto*, void* obj, int rc) {
    self(obj).on_connect(rc);
}
void disconnected(mosquitto*, void* obj, int) {
    self(obj).on_disconnect();
}
void published(mosquitto*, void* obj, int mid) {
    self(obj).on_publish(mid);
}
void received(mosquitto*, void* obj, const mosquitto_message* m) {
    self(obj).on_message(m->topic, std::string(static_cast<const char*>(m->payload),
                                               static_cast<size_t>(m->payloadlen)));
}

std::string status_topic(const MqttSettings& s) {
    return mqtt_status_topic(s, bus_id());
}

} // namespace

MqttPublisher::MqttPublisher(MqttSettings settings) : settings_(std::move(settings)) {}

MqttPublisher::~MqttPublisher() {
    stop();
}

bool MqttPublisher::start(std::string& error) {
    static const int init = mosquitto_lib_init();
    (void)init;
    const std::string id = mqtt_client_id(host_name(), bus_id());
    mosq_ = mosquitto_new(id.c_str(), !settings_.persistent_session, this);
    if (!mosq_) {
        error = "MQTT: cannot create the client";
        return false;
    }
    mosquitto_connect_callback_set(mosq_, connected);
    mosquitto_disconnect_callback_set(mosq_, disconnected);
    mosquitto_publish_callback_set(mosq_, published);
    mosquitto_message_callback_set(mosq_, received);
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    const std::string status = status_topic(settings_);
    int rc = mosquitto_will_set(mosq_, status.c_str(), 7, "offline", QOS, true);
    if (rc == MOSQ_ERR_SUCCESS && !settings_.user.empty())
        rc = mosquitto_username_pw_set(mosq_, settings_.user.c_str(),
                                       settings_.password.empty() ? nullptr
                                                                  : settings_.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && settings_.tls)
        rc = mosquitto_tls_set(
            mosq_, settings_.ca_file.empty() ? nullptr : settings_.ca_file.c_str(),
            settings_.ca_file.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_start(mosq_);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("MQTT: ") + mosquitto_strerror(rc);
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        return false;
    }
    // A broker that is down now is tried again by the client's own thread.
    mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port, KEEPALIVE_S);
    thread_ = std::thread([this] { run(); });
    return true;
}

void MqttPublisher::publish(const std::string& topic, std::string payload) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !mosq_) return;
    if (queue_.size() >= settings_.queue_max) {
        queue_.pop_front();
        ++dropped_;
    }
    queue_.emplace_back(mqtt_topic(settings_, bus_id(), topic), std::move(payload));
    changed_.notify_all();
}

bool MqttPublisher::publish_now(const std::string& topic, const std::string& payload, bool retain,
                                int* mid) {
    return mosquitto_publish(mosq_, mid, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), QOS, retain) == MOSQ_ERR_SUCCESS;
}

void MqttPublisher::keep_retained(const std::string& topic, std::string payload) {
    std::lock_guard lock(mutex_);
    retained_[topic] = std::move(payload);
    if (std::find(retained_due_.begin(), retained_due_.end(), topic) == retained_due_.end())
        retained_due_.push_back(topic);
    changed_.notify_all();
}

void MqttPublisher::resend_retained() {
    std::lock_guard lock(mutex_);
    retained_due_.clear();
    for (const auto& kept : retained_) retained_due_.push_back(kept.first);
    changed_.notify_all();
}

void MqttPublisher::subscribe(const std::string& filter, MessageHandler on_message) {
    std::lock_guard lock(mutex_);
    subscriptions_.emplace_back(filter, std::move(on_message));
}

void MqttPublisher::on_message(const std::string& topic, const std::string& payload) {
    for (const auto& [filter, handler] : subscriptions_) {
        bool matches = false;
        mosquitto_topic_matches_sub(filter.c_str(), topic.c_str(), &matches);
        if (matches) handler(topic, payload);
    }
}

bool MqttPublisher::message_due() const {
    return !retained_due_.empty() || !queue_.empty();
}

MqttPublisher::Message MqttPublisher::next_message() {
    if (!retained_due_.empty()) {
        std::string topic = std::move(retained_due_.front());
        retained_due_.pop_front();
        return {topic, retained_[topic], true};
    }
    auto [topic, payload] = std::move(queue_.front());
    queue_.pop_front();
    return {std::move(topic), std::move(payload), false};
}

void MqttPublisher::give_back(Message m) {
    if (m.retain)
        retained_due_.push_front(std::move(m.topic));
    else
        queue_.emplace_front(std::move(m.topic), std::move(m.payload));
}

void MqttPublisher::on_connect(int rc) {
    if (rc != 0) return;
    publish_now(status_topic(settings_), "online", true, nullptr);
    // Subscriptions made before start only; the network thread reads them.
    for (const auto& subscription : subscriptions_)
        mosquitto_subscribe(mosq_, nullptr, subscription.first.c_str(), QOS);
    resend_retained();
    std::lock_guard lock(mutex_);
    connected_ = true;
    // Messages in flight when the connection broke are the client library's
    // to send again; they no longer hold up the queue.
    outstanding_ = 1;
    changed_.notify_all();
}

void MqttPublisher::on_disconnect() {
    std::lock_guard lock(mutex_);
    connected_ = false;
    changed_.notify_all();
}

void MqttPublisher::on_publish(int) {
    std::lock_guard lock(mutex_);
    if (outstanding_ > 0) --outstanding_;
    changed_.notify_all();
}

void MqttPublisher::report_dropped(std::unique_lock<std::mutex>& lock) {
    const uint64_t dropped = dropped_;
    dropped_ = 0;
    lock.unlock();
    err_report(ERR_WARNING, "MQTT: %llu readings dropped while the broker could not take them",
               static_cast<unsigned long long>(dropped));
    lock.lock();
}

// Hands queued messages to the client library while the broker is connected
// and keeps up.
void MqttPublisher::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return stopping_ || (connected_ && outstanding_ < MAX_OUTSTANDING && message_due());
        });
        if (stopping_) return;
        if (dropped_ > 0) report_dropped(lock);
        Message m = next_message();
        ++outstanding_;
        lock.unlock();
        const bool sent = publish_now(m.topic, m.payload, m.retain, nullptr);
        lock.lock();
        if (!sent) {
            --outstanding_;
            give_back(std::move(m));
            connected_ = false; // until the client says it is connected again
        }
    }
}

void MqttPublisher::flush_before_stop() {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + STOP_WAIT;
    // A short run may end before the broker has taken the connection.
    if (message_due()) changed_.wait_until(lock, deadline, [&] { return connected_; });
    // What the acknowledged messages' subscriptions brought may ask for more
    // retained messages (removals): they are sent too.
    while (connected_ && message_due() && std::chrono::steady_clock::now() < deadline) {
        while (connected_ && message_due() && std::chrono::steady_clock::now() < deadline) {
            changed_.wait_until(lock, deadline,
                                [&] { return !connected_ || outstanding_ < MAX_OUTSTANDING; });
            if (!connected_ || outstanding_ >= MAX_OUTSTANDING) break;
            Message m = next_message();
            ++outstanding_;
            lock.unlock();
            publish_now(m.topic, m.payload, m.retain, nullptr);
            lock.lock();
        }
        changed_.wait_until(lock, deadline, [&] { return !connected_ || outstanding_ == 0; });
    }
    if (connected_) {
        ++outstanding_;
        lock.unlock();
        publish_now(status_topic(settings_), "offline", true, nullptr);
        lock.lock();
    }
    changed_.wait_until(lock, deadline, [&] { return !connected_ || outstanding_ == 0; });
}

void MqttPublisher::stop() {
    if (!mosq_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    flush_before_stop();
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

} // namespace selvane
