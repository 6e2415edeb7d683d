#include "app/publish/mqtt_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace selvane {
namespace {

TEST(MqttSettingsTest, UrlGivesHostPortPrefixAndTls) {
    const struct {
        const char* url;
        const char* host;
        int port;
        const char* prefix;
        bool tls;
    } good[] = {
        {"mqtt://broker:1884/plant/line1", "broker", 1884, "plant/line1", false},
        {"mqtt://10.0.0.5/plant/", "10.0.0.5", 1883, "plant", false},
        {"mqtts://broker.example/p", "broker.example", 8883, "p", true},
    };
    for (const auto& c : good) {
        std::string error;
        auto s = parse_mqtt_url(c.url, error);
        ASSERT_TRUE(s) << c.url << ": " << error;
        EXPECT_EQ(s->host, c.host);
        EXPECT_EQ(s->port, c.port);
        EXPECT_EQ(s->prefix, c.prefix);
        EXPECT_EQ(s->tls, c.tls);
    }
    const struct {
        const char* url;
        const char* reason;
    } bad[] = {
        {"mqtt://user:secret@broker/p", "user and password do not belong on the command line"},
        {"http://broker/p", "is not an mqtt:// or mqtts:// URL"},
        {"mqtt://broker:0/p", "has no valid port"},
        {"mqtt://broker:x/p", "has no valid port"},
        {"mqtt://broker", "needs a host and a topic prefix"},
        {"mqtt://broker/plant/#", "needs a host and a topic prefix"},
        {"mqtt://:1883/p", "needs a host and a topic prefix"},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_FALSE(parse_mqtt_url(c.url, error)) << c.url;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(MqttSettingsTest, CredentialsComeFromTheEnvironmentOrAFile) {
    const auto file = std::filesystem::temp_directory_path() / "selvane-mqtt-password";
    std::ofstream(file) << "s3cret\r\nignored\n";
    setenv(MQTT_USER_ENV, "plant", 1);
    setenv(MQTT_PASSWORD_ENV, "from-env", 1);
    MqttSettings s;
    std::string error;
    EXPECT_TRUE(load_mqtt_credentials(s, error));
    EXPECT_EQ(s.user, "plant");
    EXPECT_EQ(s.password, "from-env");

    setenv(MQTT_PASSWORD_FILE_ENV, file.c_str(), 1);
    EXPECT_TRUE(load_mqtt_credentials(s, error));
    EXPECT_EQ(s.password, "s3cret");

    setenv(MQTT_PASSWORD_FILE_ENV, "/nonexistent/password", 1);
    EXPECT_FALSE(load_mqtt_credentials(s, error));
    EXPECT_EQ(error, "cannot read the password file '/nonexistent/password'");
    for (const char* name : {MQTT_USER_ENV, MQTT_PASSWORD_ENV, MQTT_PASSWORD_FILE_ENV})
        unsetenv(name);
    std::filesystem::remove(file);
}

// The service manager hands the logger its credentials in a directory of
// their own; the environment still wins, and an empty credential (the
// unit's default when /etc/selvane/mqtt-password is missing) is no password.
TEST(MqttSettingsTest, PasswordFromTheServiceManagersCredential) {
    const auto dir = std::filesystem::temp_directory_path() / "selvane-credentials";
    std::filesystem::create_directories(dir);
    setenv("CREDENTIALS_DIRECTORY", dir.c_str(), 1);
    std::string error;
    for (const auto& [content, password] : {std::pair{"s3cret\n", "s3cret"}, {"\n", ""}}) {
        std::ofstream(dir / MQTT_PASSWORD_CREDENTIAL) << content;
        MqttSettings s;
        EXPECT_TRUE(load_mqtt_credentials(s, error));
        EXPECT_EQ(s.password, password);
    }
    std::filesystem::remove(dir / MQTT_PASSWORD_CREDENTIAL);
    MqttSettings none;
    EXPECT_TRUE(load_mqtt_credentials(none, error));
    EXPECT_EQ(none.password, "");

    std::ofstream(dir / MQTT_PASSWORD_CREDENTIAL) << "s3cret\n";
    setenv(MQTT_PASSWORD_ENV, "from-env", 1);
    MqttSettings s;
    EXPECT_TRUE(load_mqtt_credentials(s, error));
    EXPECT_EQ(s.password, "from-env");
    unsetenv(MQTT_PASSWORD_ENV);
    unsetenv("CREDENTIALS_DIRECTORY");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace selvane
