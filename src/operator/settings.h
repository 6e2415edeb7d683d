#pragma once

// The program-wide settings: where the data log and the node report are
// proposed, and the separator of the CSV log. They come from the three-line
// file "config.ini" in the working directory, or else in the user's
// configuration directory; the program never writes it.

#include <string>

namespace selvane {

constexpr int SETTINGS_LINE_MAX = 259;

struct OperatorSettings {
    std::string data_dir;   // the logger proposes data.csv here once, then forgets it
    std::string report_dir; // follows the directory of the last report
    char csv_sep = ';';     // ';' (decimal commas) or ','
};

extern OperatorSettings op_settings;

// Back to the state at program start.
void settings_reset();

// Both directories become program_dir, then the lines of config_path, when
// it can be read, replace them: line 1 data_dir, line 2 report_dir, and a
// line 3 that does not begin with ';' selects ','.
void load_settings(const std::string& program_dir, const std::string& config_path = "config.ini");

// The directory of the program file.
std::string program_dir();

// Where the logger and the report propose their files unless config.ini
// says otherwise: the program's directory, or documents_dir when the
// program's directory cannot be written (an installed program in /usr/bin).
std::string default_file_dir(const std::string& program_dir, const std::string& documents_dir);

// "config.ini" in the working directory when there is one, else the one in
// $XDG_CONFIG_HOME/selvane (~/.config/selvane without it) when there is
// one, else "config.ini" (which then is not found).
std::string config_ini_path();

// A directory and a file name joined with the platform's separator, and the
// directory part of a path (everything before its last separator).
std::string path_join(const std::string& dir, const std::string& name);
std::string dir_part(const std::string& path);

} // namespace selvane
