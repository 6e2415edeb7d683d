#include "operator/settings.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace selvane;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() { settings_reset(); }
    ~SettingsTest() override { settings_reset(); }

    void load(const std::string& text) {
        std::ofstream(config, std::ios::binary) << text;
        load_settings("/opt/selvane", config.string());
    }

    test::TempDir dir;
    fs::path config = dir / "config.ini";
};

TEST_F(SettingsTest, WithoutConfigTheProgramDirectoryAndSemicolon) {
    load_settings("/opt/selvane", (dir / "no-such-config.ini").string());
    EXPECT_EQ(op_settings.data_dir, "/opt/selvane");
    EXPECT_EQ(op_settings.report_dir, "/opt/selvane");
    EXPECT_EQ(op_settings.csv_sep, ';');
}

TEST_F(SettingsTest, EachLineReplacesItsSetting) {
    struct Case {
        std::string text, data_dir, report_dir;
        char sep;
    };
    const Case cases[] = {
        {"/data\n/reports\n;\n", "/data", "/reports", ';'},
        {"/data\n/reports\n,\n", "/data", "/reports", ','},
        {"/data\n/reports\nanything\n", "/data", "/reports", ','},
        {"/data\n", "/data", "/opt/selvane", ';'},
        {"\n/reports", "", "/reports", ';'},
        {"/data\r\n/reports\r\n;\r\n", "/data", "/reports", ';'}, // written on Windows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings_reset();
        load(c.text);
        EXPECT_EQ(op_settings.data_dir, c.data_dir);
        EXPECT_EQ(op_settings.report_dir, c.report_dir);
        EXPECT_EQ(op_settings.csv_sep, c.sep);
    }
}

TEST_F(SettingsTest, LongLinesAreCut) {
    load(std::string(300, 'd') + "\n/reports\n");
    EXPECT_EQ(op_settings.data_dir, std::string(SETTINGS_LINE_MAX, 'd'));
    EXPECT_EQ(op_settings.report_dir, "/reports");
}

// config.ini in the working directory wins; else the user's configuration
// directory is asked.
TEST_F(SettingsTest, ConfigIniIsFoundInTheUsersConfigurationDirectory) {
    const fs::path work = dir / "work", user = dir / "xdg" / "selvane";
    fs::create_directories(work);
    fs::create_directories(user);
    const fs::path was = fs::current_path();
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string kept_xdg = old_xdg ? old_xdg : "";
    fs::current_path(work);
    setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);

    EXPECT_EQ(config_ini_path(), "config.ini"); // none anywhere: not found as before
    std::ofstream(user / "config.ini") << "/user/data\n";
    EXPECT_EQ(config_ini_path(), (user / "config.ini").string());
    load_settings("/opt/selvane", config_ini_path());
    EXPECT_EQ(op_settings.data_dir, "/user/data");
    std::ofstream(work / "config.ini") << "/work/data\n";
    EXPECT_EQ(config_ini_path(), "config.ini");

    fs::current_path(was);
    if (old_xdg)
        setenv("XDG_CONFIG_HOME", kept_xdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The files are proposed in the program's directory only where they can be written.
TEST(DefaultFileDirTest, TheDocumentsFolderWhenTheProgramsCannotBeWritten) {
    test::TempDir dir;
    EXPECT_EQ(default_file_dir(dir.path().string(), "/home/op/Documents"), dir.path().string());
    EXPECT_EQ(default_file_dir("/no/such/dir", "/home/op/Documents"), "/home/op/Documents");
    if (geteuid() != 0) {
        EXPECT_EQ(default_file_dir("/usr/bin", "/home/op/Documents"), "/home/op/Documents");
    }
}

TEST(PathTest, JoinAndDirectoryPart) {
    EXPECT_EQ(path_join("/data", "data.csv"), "/data/data.csv");
    EXPECT_EQ(path_join("", "data.csv"), "data.csv");
    EXPECT_EQ(dir_part("/home/op/reports/0131.txt"), "/home/op/reports");
    EXPECT_EQ(dir_part("0131.txt"), "");
    EXPECT_FALSE(program_dir().empty());
}

} // namespace
