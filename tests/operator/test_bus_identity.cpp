#include "operator/bus_identity.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

// A bus id stands in MQTT topics, file names and service instance names.
TEST(BusIdentityTest, NamesAreLettersDigitsAndMarks) {
    const std::string good_names[] = {"A9G1XK2L", "line-1", "hall_2.east", "0",
                                      std::string(64, 'x')};
    for (const std::string& good : good_names) EXPECT_EQ(bus_id_problem(good), "") << good;
    const std::pair<std::string, const char*> bad[] = {
        {"", "must not be empty"},
        {std::string(65, 'x'), "longer than 64"},
        {"-line", "must begin with a letter or digit"},
        {".hidden", "must begin with a letter or digit"},
        {"plant/line1", "may hold only"},
        {"line#1", "may hold only"},
        {"line+", "may hold only"},
        {"hall 2", "may hold only"},
        {"K\xC3\xBChl", "may hold only"},
    };
    for (const auto& [name, why] : bad)
        EXPECT_NE(bus_id_problem(name).find(why), std::string::npos) << name;
}

// A serial number with marks no name may hold still names its bus, the
// same one every time.
TEST(BusIdentityTest, SerialNumbersBecomeNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"A9G1XK2L", "A9G1XK2L"}, {"FT 12/34", "FT_12_34"},
        {"  #12", "12"},          {"", "usb"},
        {"/ #", "usb"},           {std::string(80, 'Z'), std::string(64, 'Z')},
    };
    for (const auto& [serial, name] : cases) {
        EXPECT_EQ(bus_id_from_serial(serial, "usb"), name) << serial;
        EXPECT_EQ(bus_id_problem(bus_id_from_serial(serial, "usb")), "") << serial;
    }
}

} // namespace
} // namespace selvane
