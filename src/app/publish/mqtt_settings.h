#pragma once

// Where readings are published: an MQTT broker given by a URL
// (mqtt://host:1883/plant/line1 or mqtts://... for TLS), whose path is the
// topic prefix. User and password never come from the command line: they
// come from the environment, the password also from a file.

#include <cstddef>
#include <optional>
#include <string>

namespace selvane {

constexpr const char* MQTT_USER_ENV = "SELVANE_MQTT_USER";
constexpr const char* MQTT_PASSWORD_ENV = "SELVANE_MQTT_PASSWORD";
constexpr const char* MQTT_PASSWORD_FILE_ENV = "SELVANE_MQTT_PASSWORD_FILE";
constexpr size_t MQTT_DEFAULT_QUEUE = 1000;
// The file name of the password among the credentials the service manager
// hands the logger ($CREDENTIALS_DIRECTORY).
constexpr const char* MQTT_PASSWORD_CREDENTIAL = "mqtt-password";

// PREFIX/BUS/ADR, or PREFIX/ADR as before buses had names.
enum class MqttTopicLayout { PerBus, Flat };

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string prefix; // topic prefix without a trailing '/'
    bool tls = false;
    std::string ca_file; // empty: the system's certificates
    std::string user;
    std::string password;
    size_t queue_max = MQTT_DEFAULT_QUEUE; // readings waiting for the broker
    MqttTopicLayout layout = MqttTopicLayout::PerBus;
    // Clean start off: the broker keeps the session, and what it queued for
    // it, while the logger is away.
    bool persistent_session = false;
};

// The URL's parts; nothing, and why in error, for a URL that cannot be used.
std::optional<MqttSettings> parse_mqtt_url(const std::string& url, std::string& error);

// Fills user and password from the environment, the password also from
// the service manager's credential when the environment names none; false,
// and why in error, when the password file cannot be read.
bool load_mqtt_credentials(MqttSettings& settings, std::string& error);

} // namespace selvane
