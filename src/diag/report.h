#pragma once

// Leveled reports: one modal box per report in the GUI, a line on stderr in
// the command-line tool, a record in tests. FATAL ends the program.

#include <string>

namespace selvane {

enum ErrLevel { ERR_INFO = 1, ERR_WARNING = 2, ERR_ERROR = 3, ERR_FATAL = 4 };

enum class ErrIcon { Information, Exclamation, Stop };

// Texts longer than this are cut to fit (the last character is the zero byte).
constexpr int ERR_FORMAT_SIZE = 352;
// The program path in a caption is cut to this many characters.
constexpr int ERR_CAPTION_PATH_MAX = 100;

// The level's caption word: "Info", "Warning", "Error" or "FATAL"; unknown levels read as Info.
const char* err_level_word(int level);
ErrIcon err_level_icon(int level);

class ReportSink {
  public:
    virtual ~ReportSink() = default;
    // Whether the calling thread has an active window that would own the box.
    virtual bool has_active_window() { return false; }
    // Shows the report and returns when the operator has confirmed it.
    virtual void show(int level, const std::string& caption, const std::string& text) = 0;
};

// Writes "Word: text" to stderr and goes on.
class StderrReportSink final : public ReportSink {
  public:
    void show(int level, const std::string& caption, const std::string& text) override;
};

ReportSink& report_sink();
// Installs a sink (nullptr restores the stderr sink); the caller keeps ownership.
void set_report_sink(ReportSink* sink);

// The caption of a report at this level: the level word, preceded by the
// program path and " - " when the calling thread has no active window.
std::string err_caption(int level, bool has_active_window);

void err_report(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void err_assert(const char* condition, const char* file, int line);

// The program's full file path, as a report caption shows it.
const std::string& program_path();

} // namespace selvane

// Checks a precondition; the report quotes the expression as written.
#define ERR_ASSERT(cond) ERR_ASSERT_AS(cond, #cond)
// Checks a precondition; the report quotes text, the condition as its
// operators know it, however the code spells it.
#define ERR_ASSERT_AS(cond, text)                                                                  \
    do {                                                                                           \
        if (!(cond)) ::selvane::err_assert(text, __FILE_NAME__, __LINE__);                         \
    } while (0)
