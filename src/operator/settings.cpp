#include "operator/settings.h"

#include "diag/report.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace selvane {

OperatorSettings op_settings;

void settings_reset() {
    op_settings = OperatorSettings{};
}

namespace {

// One line without its line end (a file written on Windows brings a
// carriage return too), cut to the longest line the settings take.
bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > SETTINGS_LINE_MAX) line.resize(SETTINGS_LINE_MAX);
    return true;
}

} // namespace

void load_settings(const std::string& program_dir, const std::string& config_path) {
    op_settings.data_dir = program_dir;
    op_settings.report_dir = program_dir;
    std::ifstream in(config_path, std::ios::binary);
    if (!in) return;
    std::string line;
    if (read_line(in, line)) op_settings.data_dir = line;
    if (read_line(in, line)) op_settings.report_dir = line;
    if (read_line(in, line) && (line.empty() || line[0] != ';')) op_settings.csv_sep = ',';
}

std::string program_dir() {
    return dir_part(program_path());
}

std::string default_file_dir(const std::string& program_dir, const std::string& documents_dir) {
    const std::string dir = program_dir.empty() ? "." : program_dir;
    return access(dir.c_str(), W_OK) == 0 ? program_dir : documents_dir;
}

std::string config_ini_path() {
    const std::string name = "config.ini";
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) return name;
    std::string config_home;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config_home = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config_home = std::string(home) + "/.config";
    if (config_home.empty()) return name;
    const std::string user = config_home + "/selvane/" + name;
    return std::filesystem::exists(user, ec) ? user : name;
}

// Without a directory the name stays relative to the working directory
// instead of landing in the file system's root.
std::string path_join(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + '/' + name;
}

std::string dir_part(const std::string& path) {
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace selvane
