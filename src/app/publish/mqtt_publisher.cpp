#include "app/publish/mqtt_publisher.h"

#include "app/publish/mqtt_topics.h"
#include "diag/report.h"
#include "operator/bus_identity.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace selvane {

namespace {

constexpr int KEEPALIVE_S = 30;
// At most this many messages handed to the client library and not yet
// acknowledged, so its own queue stays small too.
constexpr int MAX_OUTSTANDING = 20;
constexpr auto STOP_WAIT = std::chrono::seconds(3);
// How long the disconnect may take to reach a broker that does not read.
constexpr auto DISCONNECT_WAIT = std::chrono::seconds(1);
// A broker that has not taken the connection by then is tried again (a
// frozen broker; the client library also never notices a refused TLS
// connection).
constexpr auto CONNECT_WAIT = std::chrono::seconds(10);
constexpr const char* NO_ANSWER = "no answer from the broker";
constexpr int NO_ANSWER_RC = -1000; // beside the client library's results
constexpr auto RECONNECT_FIRST = std::chrono::seconds(1);
constexpr auto RECONNECT_MAX = std::chrono::seconds(30);
// The network loop looks at the stop request this often.
constexpr int LOOP_MS = 100;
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
void logged(mosquitto*, void* obj, int level, const char* text) {
    self(obj).on_log(level, text);
}

std::string status_topic(const MqttSettings& s) {
    return mqtt_status_topic(s, bus_id());
}

} // namespace

MqttPublisher::MqttPublisher(MqttSettings settings) : settings_(std::move(settings)) {}

MqttPublisher::~MqttPublisher() {
    stop();
}

std::string MqttPublisher::broker() const {
    return settings_.host + ":" + std::to_string(settings_.port);
}

bool MqttPublisher::start(std::string& error) {
    static const int init = mosquitto_lib_init();
    (void)init;
    // The client library only says "invalid arguments" for a CA file it
    // cannot read.
    if (settings_.tls && !settings_.ca_file.empty() && !std::ifstream(settings_.ca_file)) {
        error =
            "MQTT: cannot read the CA file '" + settings_.ca_file + "': " + std::strerror(errno);
        return false;
    }
    const std::string id = mqtt_client_id(host_name(), bus_id());
    mosq_ = mosquitto_new(id.c_str(), !settings_.persistent_session, this);
    if (!mosq_) {
        error = "MQTT: cannot create the client";
        return false;
    }
    mosquitto_threaded_set(mosq_, true);
    mosquitto_connect_callback_set(mosq_, connected);
    mosquitto_disconnect_callback_set(mosq_, disconnected);
    mosquitto_publish_callback_set(mosq_, published);
    mosquitto_message_callback_set(mosq_, received);
    mosquitto_log_callback_set(mosq_, logged);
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
    if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("MQTT: ") + mosquitto_strerror(rc);
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        return false;
    }
    network_ = std::thread([this] { network(); });
    thread_ = std::thread([this] { run(); });
    return true;
}

void MqttPublisher::publish(const std::string& topic, std::string payload) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !mosq_) {
        ++counts_.dropped;
        return;
    }
    if (queue_.size() >= settings_.queue_max) {
        queue_.pop_front();
        ++dropped_;
        ++counts_.dropped;
    }
    queue_.emplace_back(mqtt_topic(settings_, bus_id(), topic), std::move(payload));
    changed_.notify_all();
}

MqttPublisher::Counts MqttPublisher::counts() {
    std::lock_guard lock(mutex_);
    return counts_;
}

// The acknowledgement may come before mosquitto_publish has returned the
// message's id; the ids are matched either way round.
bool MqttPublisher::publish_now(const std::string& topic, const std::string& payload, bool retain,
                                bool reading) {
    int mid = 0;
    const bool sent =
        mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), QOS, retain) == MOSQ_ERR_SUCCESS;
    if (!sent) return false;
    std::lock_guard lock(mutex_);
    if (early_acks_.erase(mid) > 0)
        counts_.published += reading ? 1 : 0;
    else
        (reading ? reading_mids_ : other_mids_).insert(mid);
    return true;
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
    if (rc != 0) {
        std::lock_guard lock(mutex_);
        connack_ = rc;
        return;
    }
    publish_now(status_topic(settings_), "online", true, false);
    // Subscriptions made before start only; the network thread reads them.
    for (const auto& subscription : subscriptions_)
        mosquitto_subscribe(mosq_, nullptr, subscription.first.c_str(), QOS);
    resend_retained();
    bool was_failing = false;
    {
        std::lock_guard lock(mutex_);
        connected_ = true;
        answered_ = true;
        connack_ = 0;
        backoff_ = RECONNECT_FIRST;
        was_failing = failure_reported_;
        failure_reported_ = false;
        // Messages in flight when the connection broke are the client
        // library's to send again; they no longer hold up the queue.
        outstanding_ = 1;
        changed_.notify_all();
    }
    if (was_failing) err_report(ERR_INFO, "MQTT: connected again to %s", broker().c_str());
}

void MqttPublisher::on_disconnect() {
    std::lock_guard lock(mutex_);
    connected_ = false;
    changed_.notify_all();
}

void MqttPublisher::on_publish(int mid) {
    std::lock_guard lock(mutex_);
    if (outstanding_ > 0) --outstanding_;
    if (reading_mids_.erase(mid) > 0)
        ++counts_.published;
    else if (other_mids_.erase(mid) == 0)
        early_acks_.insert(mid);
    changed_.notify_all();
}

void MqttPublisher::on_log(int level, const char* text) {
    if (!(level & MOSQ_LOG_ERR) || !text) return;
    std::lock_guard lock(mutex_);
    log_error_ = text;
}

void MqttPublisher::connection_failed(int rc, int error, const char* given_cause) {
    std::unique_lock lock(mutex_);
    std::string cause = given_cause            ? given_cause
                        : rc == MOSQ_ERR_ERRNO ? std::strerror(error)
                                               : mosquitto_strerror(rc);
    if (rc == MOSQ_ERR_CONN_REFUSED && connack_ != 0) cause = mosquitto_connack_string(connack_);
    if (!log_error_.empty()) cause += " (" + log_error_ + ")";
    log_error_.clear();
    connected_ = false;
    changed_.notify_all();
    if (failure_reported_) return;
    failure_reported_ = true;
    lock.unlock();
    err_report(ERR_WARNING, "MQTT: no connection to the broker at %s: %s", broker().c_str(),
               cause.c_str());
}

bool MqttPublisher::pause(std::chrono::seconds wait) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, wait, [&] { return disconnecting_; });
}

// NO_ANSWER_RC when the broker did not take the connection in time.
int MqttPublisher::keep_connection() {
    for (;;) {
        const int rc = mosquitto_loop(mosq_, LOOP_MS, 1);
        if (rc != MOSQ_ERR_SUCCESS) return rc;
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (disconnecting_ && now > disconnect_end_) return MOSQ_ERR_NO_CONN;
        if (!disconnecting_ && !answered_ && now > attempt_start_ + CONNECT_WAIT)
            return NO_ANSWER_RC;
    }
}

// The client library's own thread ends for good after some failures (TLS
// among them); this one tries again after every failure.
void MqttPublisher::network() {
    auto attempt = [this](bool first) {
        {
            std::lock_guard lock(mutex_);
            answered_ = false;
            attempt_start_ = std::chrono::steady_clock::now();
        }
        return first ? mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port,
                                               KEEPALIVE_S)
                     : mosquitto_reconnect_async(mosq_);
    };
    int rc = attempt(true);
    for (;;) {
        int error = errno;
        if (rc == MOSQ_ERR_SUCCESS) {
            rc = keep_connection();
            error = errno;
        }
        std::chrono::seconds wait;
        bool unanswered = false, ending = false;
        {
            std::lock_guard lock(mutex_);
            unanswered = !answered_;
            ending = disconnecting_;
            wait = backoff_;
            backoff_ = std::min(backoff_ * 2, std::chrono::seconds(RECONNECT_MAX));
        }
        // A run that ends while the broker has not answered is a failure too.
        if (ending) {
            if (unanswered) connection_failed(NO_ANSWER_RC, 0, NO_ANSWER);
            return;
        }
        connection_failed(rc, error, rc == NO_ANSWER_RC ? NO_ANSWER : nullptr);
        if (!pause(wait)) return;
        rc = attempt(false);
    }
}

void MqttPublisher::report_dropped(std::unique_lock<std::mutex>& lock) {
    const uint64_t dropped = dropped_;
    dropped_ = 0;
    lock.unlock();
    err_report(ERR_WARNING, "MQTT: %llu readings dropped while the broker could not take them",
               static_cast<unsigned long long>(dropped));
    lock.lock();
}

// Hands the next due message to the client with the lock released; false,
// the message kept for later, when the client refused it.
bool MqttPublisher::send_next(std::unique_lock<std::mutex>& lock) {
    Message m = next_message();
    ++outstanding_;
    lock.unlock();
    const bool sent = publish_now(m.topic, m.payload, m.retain, !m.retain);
    lock.lock();
    if (!sent) {
        --outstanding_;
        give_back(std::move(m));
    }
    return sent;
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
        if (!send_next(lock)) connected_ = false; // until the client says it is connected again
    }
}

void MqttPublisher::flush_before_stop() {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + STOP_WAIT;
    // A short run may end before the broker has taken the connection.
    if (message_due()) changed_.wait_until(lock, deadline, [&] { return connected_; });
    // What the acknowledged messages' subscriptions brought may ask for more
    // retained messages (removals): they are sent too.
    bool refused = false;
    while (!refused && connected_ && message_due() && std::chrono::steady_clock::now() < deadline) {
        while (connected_ && message_due() && std::chrono::steady_clock::now() < deadline) {
            changed_.wait_until(lock, deadline,
                                [&] { return !connected_ || outstanding_ < MAX_OUTSTANDING; });
            if (!connected_ || outstanding_ >= MAX_OUTSTANDING) break;
            if (!send_next(lock)) {
                refused = true;
                break;
            }
        }
        changed_.wait_until(lock, deadline, [&] { return !connected_ || outstanding_ == 0; });
    }
    if (connected_) {
        ++outstanding_;
        lock.unlock();
        publish_now(status_topic(settings_), "offline", true, false);
        lock.lock();
    }
    // The readings in flight are counted once they are acknowledged.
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
    {
        std::lock_guard lock(mutex_);
        disconnecting_ = true;
        disconnect_end_ = std::chrono::steady_clock::now() + DISCONNECT_WAIT;
        changed_.notify_all();
    }
    mosquitto_disconnect(mosq_);
    if (network_.joinable()) network_.join();
    {
        std::lock_guard lock(mutex_);
        counts_.dropped += queue_.size() + reading_mids_.size();
        queue_.clear();
        reading_mids_.clear();
    }
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

} // namespace selvane
