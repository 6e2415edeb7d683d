#include "mqtt_broker.h"

#include "loopback_ports.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace selvane::test {

MqttBroker::MqttBroker(const std::filesystem::path& dir) : config_(dir / "mosquitto.conf") {
    port_ = free_loopback_port();
    std::ofstream(config_) << "listener " << port_ << " 127.0.0.1\n"
                           << "allow_anonymous true\n";
}

void MqttBroker::add_config(const std::string& lines) {
    std::ofstream(config_, std::ios::app) << lines;
}

void MqttBroker::keep_messages() {
    const std::filesystem::path dir = config_.parent_path();
    // A broker started as root writes its files after dropping to its own user.
    std::filesystem::permissions(dir, std::filesystem::perms::all);
    add_config("persistence true\npersistence_location " + dir.string() +
               "/\nmax_queued_messages 0\n");
}

std::string MqttBroker::ca_file() const {
    return (config_.parent_path() / "ca.crt").string();
}

bool MqttBroker::add_tls_listener() {
    const std::filesystem::path dir = config_.parent_path();
    std::ofstream(dir / "san.ext") << "subjectAltName=IP:127.0.0.1\n";
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string script =
        "cd '" + dir.string() + "' && openssl req -x509 " + key +
        " -keyout ca.key -out ca.crt -subj /CN=selvane-test-ca -days 1 2>/dev/null && "
        "openssl req " +
        key +
        " -keyout server.key -out server.csr -subj /CN=127.0.0.1 "
        "2>/dev/null && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key "
        "-CAcreateserial -out server.crt -days 1 -extfile san.ext 2>/dev/null && "
        // A broker started as root reads its key after dropping to its own user.
        "chmod 644 server.key";
    if (std::system(script.c_str()) != 0) return false;
    tls_port_ = free_loopback_port();
    std::ofstream(config_, std::ios::app)
        << "listener " << tls_port_ << " 127.0.0.1\n"
        << "cafile " << (dir / "ca.crt").string() << "\ncertfile " << (dir / "server.crt").string()
        << "\nkeyfile " << (dir / "server.key").string() << "\n";
    return true;
}

MqttBroker::~MqttBroker() {
    stop();
}

bool MqttBroker::start() {
    std::string program = "/usr/sbin/mosquitto", option = "-c", config = config_.string();
    char* argv[] = {program.data(), option.data(), config.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = (config_.parent_path() / "mosquitto.log").string();
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    for (int i = 0; i < 500; ++i) {
        if (const int s = connect_to_loopback(port_); s >= 0) {
            close(s);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void MqttBroker::freeze() {
    if (pid_ >= 0) kill(pid_, SIGSTOP);
}

void MqttBroker::resume() {
    if (pid_ >= 0) kill(pid_, SIGCONT);
}

void MqttBroker::stop() {
    if (pid_ < 0) return;
    resume(); // a frozen broker would not take the SIGTERM
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string MqttBroker::url(const std::string& prefix) const {
    return "mqtt://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

MqttSubscriber::MqttSubscriber(int port, const std::string& filter,
                               const std::string& persistent_id)
    : filter_(filter) {
    mosquitto_lib_init();
    mosq_ = persistent_id.empty() ? mosquitto_new(nullptr, true, this)
                                  : mosquitto_new(persistent_id.c_str(), false, this);
    mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
        if (rc == 0) static_cast<MqttSubscriber*>(self)->on_connect();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
        static_cast<MqttSubscriber*>(self)->on_message(m);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
        static_cast<MqttSubscriber*>(self)->on_subscribe();
    });
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
}

MqttSubscriber::~MqttSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void MqttSubscriber::on_connect() {
    mosquitto_subscribe(mosq_, nullptr, filter_.c_str(), 1);
}

void MqttSubscriber::on_subscribe() {
    std::lock_guard lock(mutex_);
    subscribed_ = true;
    arrived_.notify_all();
}

bool MqttSubscriber::subscribed(std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return subscribed_; });
}

void MqttSubscriber::on_message(const mosquitto_message* m) {
    std::lock_guard lock(mutex_);
    messages_.push_back(
        {m->topic,
         std::string(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen)),
         m->qos, m->retain});
    arrived_.notify_all();
}

bool MqttSubscriber::wait_for(const std::function<bool(const std::vector<MqttMessage>&)>& seen,
                              std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return seen(messages_); });
}

std::vector<MqttMessage> MqttSubscriber::messages() {
    std::lock_guard lock(mutex_);
    return messages_;
}

} // namespace selvane::test
