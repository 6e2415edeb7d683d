#include "app/publish/mqtt_settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace selvane {

namespace {

bool parse_port(const std::string& text, int& port) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

} // namespace

std::optional<MqttSettings> parse_mqtt_url(const std::string& url, std::string& error) {
    MqttSettings s;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        s.tls = true;
        s.port = 8883;
    } else {
        error = "'" + url + "' is not an mqtt:// or mqtts:// URL";
        return std::nullopt;
    }
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (authority.find('@') != std::string::npos) {
        error = std::string("user and password do not belong on the command line: set ") +
                MQTT_USER_ENV + " and " + MQTT_PASSWORD_ENV + " or " + MQTT_PASSWORD_FILE_ENV;
        return std::nullopt;
    }
    const size_t colon = authority.rfind(':');
    s.host = authority.substr(0, colon);
    if (colon != std::string::npos && !parse_port(authority.substr(colon + 1), s.port)) {
        error = "'" + url + "' has no valid port";
        return std::nullopt;
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (s.host.empty() || path.empty() || path.find_first_of("+#") != std::string::npos) {
        error = "'" + url + "' needs a host and a topic prefix without + or #";
        return std::nullopt;
    }
    s.prefix = path;
    return s;
}

namespace {

// The first line of the file, without a carriage return at its end.
bool read_password(const std::string& file, std::string& password) {
    std::ifstream in(file);
    if (!in || !std::getline(in, password)) return false;
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

} // namespace

bool load_mqtt_credentials(MqttSettings& settings, std::string& error) {
    if (const char* user = std::getenv(MQTT_USER_ENV)) settings.user = user;
    const char* password = std::getenv(MQTT_PASSWORD_ENV);
    if (password) settings.password = password;
    const char* file = std::getenv(MQTT_PASSWORD_FILE_ENV);
    if (file && *file) {
        if (read_password(file, settings.password)) return true;
        error = std::string("cannot read the password file '") + file + "'";
        return false;
    }
    // A logger run by the service manager gets the password as a credential,
    // readable by its account alone (LoadCredential=).
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    if (!password && credentials && *credentials)
        read_password(std::string(credentials) + "/" + MQTT_PASSWORD_CREDENTIAL, settings.password);
    return true;
}

} // namespace selvane
