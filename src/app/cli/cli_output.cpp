#include "app/cli/cli_output.h"

#include "diag/cp1252.h"
#include "diag/journal_stream.h"
#include "operator/bus_identity.h"

#include <cstdio>
#include <deque>
#include <vector>

namespace selvane::cli {

// The bus id closes every object once the bus has its name.
nlohmann::ordered_json with_bus(nlohmann::ordered_json j) {
    if (!bus_id().empty()) j["bus"] = bus_id();
    return j;
}

void print_json_report(std::ostream& err, int level, nlohmann::ordered_json j) {
    err << journal_prefix(level) << json_line(with_bus(std::move(j))) << std::endl;
}

namespace {

class TextOutput final : public CommandOutput {
  public:
    TextOutput(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    std::ostream& lines() override { return out_; }
    void finish(const Command& command, const Outcome& outcome) override {
        out_ << command.text << ": " << outcome.line << std::endl;
    }
    void message(const std::string& text) override {
        err_ << journal_prefix(ERR_ERROR) << "selvane-cli: " << text << "\n";
    }

  private:
    std::ostream& out_;
    std::ostream& err_;
};

// Keeps the last JSON_MAX_LINES lines written to it, so a logger that runs
// for months does not gather every line of every cycle.
class LastLines final : public std::streambuf {
  public:
    std::vector<std::string> take() {
        std::vector<std::string> lines(kept_.begin(), kept_.end());
        if (!partial_.empty()) lines.push_back(partial_);
        kept_.clear();
        partial_.clear();
        return lines;
    }

  protected:
    int overflow(int ch) override {
        if (ch == traits_type::eof()) return traits_type::not_eof(ch);
        if (ch != '\n') {
            partial_ += static_cast<char>(ch);
            return ch;
        }
        kept_.push_back(std::move(partial_));
        partial_.clear();
        if (kept_.size() > JSON_MAX_LINES) kept_.pop_front();
        return ch;
    }

  private:
    std::deque<std::string> kept_;
    std::string partial_;
};

// Collects the terminal lines of each command for its object.
class JsonOutput final : public CommandOutput {
  public:
    JsonOutput(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    std::ostream& lines() override { return lines_; }
    void finish(const Command& command, const Outcome& outcome) override {
        out_ << json_line(outcome_json(command, outcome, kept_.take())) << std::endl;
    }
    void message(const std::string& text) override {
        print_json_report(err_, ERR_ERROR, {{"level", "Error"}, {"text", "selvane-cli: " + text}});
    }

  private:
    std::ostream& out_;
    std::ostream& err_;
    LastLines kept_;
    std::ostream lines_{&kept_};
};

} // namespace

// DEL and the C1 controls are good JSON as they are, but a terminal may act
// on them: they are written as \u escapes, so the line is JSON and safe to
// show as it stands.
std::string json_line(const nlohmann::ordered_json& j) {
    const std::string text =
        j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 =
            byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (byte != 0x7F && !c1) {
            out += text[i];
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x",
                      c1 ? static_cast<unsigned char>(text[++i]) : byte);
        out += escape;
    }
    return out;
}

std::unique_ptr<CommandOutput> make_command_output(OutputFormat format, std::ostream& out,
                                                   std::ostream& err) {
    if (format == OutputFormat::Json) return std::make_unique<JsonOutput>(out, err);
    return std::make_unique<TextOutput>(out, err);
}

nlohmann::ordered_json outcome_json(const Command& command, const Outcome& outcome,
                                    const std::vector<std::string>& lines) {
    nlohmann::ordered_json j = {
        {"command", command.def->name},
        {"input", command.text},
        {"result",
         outcome.result.is_null() ? nlohmann::ordered_json(outcome.line) : outcome.result},
        {"ok", outcome.ok},
        {"lines", lines},
        {"bus", bus_id()},
    };
    for (const auto& [key, value] : outcome.fields.items()) j[key] = value;
    return j;
}

// Report texts are UTF-8 where they quote paths and arguments, and
// Windows-1252 where they quote node data.
void JsonReportSink::show(int level, const std::string&, const std::string& text) {
    nlohmann::ordered_json j = with_bus({{"level", err_level_word(level)}, {"text", text}});
    std::string line;
    try {
        (void)j.dump(); // throws for text that is not UTF-8
        line = json_line(j);
    } catch (const nlohmann::ordered_json::type_error&) {
        j["text"] = cp1252_to_utf8(text);
        line = json_line(j);
    }
    std::fprintf(stderr, "%s%s\n", journal_prefix(level).c_str(), line.c_str());
    std::fflush(stderr);
}

} // namespace selvane::cli
