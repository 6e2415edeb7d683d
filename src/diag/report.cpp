#include "diag/report.h"

#include "diag/journal_stream.h"
#include "diag/terminal_text.h"
#include "diag/text_format.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace selvane {

const char* err_level_word(int level) {
    switch (level) {
    case ERR_WARNING: return "Warning";
    case ERR_ERROR: return "Error";
    case ERR_FATAL: return "FATAL";
    default: return "Info";
    }
}

ErrIcon err_level_icon(int level) {
    switch (level) {
    case ERR_WARNING: return ErrIcon::Exclamation;
    case ERR_ERROR:
    case ERR_FATAL: return ErrIcon::Stop;
    default: return ErrIcon::Information;
    }
}

// A text that names its level itself ("Error: unable to open ...") is not
// given the word twice, and the line end some texts carry for their box
// makes no blank line.
void StderrReportSink::show(int level, const std::string&, const std::string& text) {
    const std::string word = err_level_word(level);
    std::string_view shown = text;
    if (shown.starts_with(word + ": ")) shown.remove_prefix(word.size() + 2);
    while (shown.ends_with('\n')) shown.remove_suffix(1);
    const std::string priority = journal_prefix(level);
    std::string line = priority + word + ": " + terminal_text(shown);
    // The journal takes each line of a report at the report's level.
    for (size_t at = line.find('\n'); !priority.empty() && at != std::string::npos;
         at = line.find('\n', at + 1))
        line.insert(at + 1, priority);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

namespace {
StderrReportSink stderr_sink;
std::atomic<ReportSink*> current_sink{&stderr_sink};
} // namespace

ReportSink& report_sink() {
    return *current_sink.load();
}

void set_report_sink(ReportSink* sink) {
    current_sink.store(sink ? sink : &stderr_sink);
}

const std::string& program_path() {
    static const std::string path = [] {
        std::error_code ec;
        auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string("selvane") : p.string();
    }();
    return path;
}

std::string err_caption(int level, bool has_active_window) {
    std::string caption;
    if (!has_active_window) caption = program_path().substr(0, ERR_CAPTION_PATH_MAX) + " - ";
    return caption + err_level_word(level);
}

namespace {
void report_text(int level, const std::string& text) {
    ReportSink& sink = report_sink();
    sink.show(level, err_caption(level, sink.has_active_window()), text);
    if (level == ERR_FATAL) {
        std::fflush(nullptr);
        // Other threads may still run; end at once instead of running destructors under them.
        std::_Exit(-1);
    }
}
} // namespace

void err_report(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat_cut(ERR_FORMAT_SIZE, format, args);
    va_end(args);
    report_text(level, text);
}

void err_assert(const char* condition, const char* file, int line) {
    err_report(ERR_FATAL, "Fatal Error: ASSERTION FAILED:\n'%s'\n\nLine: %d, File: '%s'!",
               condition, line, file);
    std::_Exit(-1); // not reached: a FATAL report ends the program
}

} // namespace selvane
