#include "app/cli/cli_terminal_stream.h"

#include "diag/terminal_text.h"

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace selvane::cli {

// Collects a line and passes it on escaped, so that a UTF-8 sequence is
// judged whole; a flush passes on what has come so far.
class TerminalStreams::Filter : public std::streambuf {
  public:
    Filter(std::ostream& stream) : stream_(stream), target_(stream.rdbuf(this)) {}
    ~Filter() override {
        sync();
        stream_.rdbuf(target_);
    }

  protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        std::lock_guard lock(mutex_);
        pending_ += traits_type::to_char_type(ch);
        if (ch == '\n') pass_on();
        return ch;
    }

    std::streamsize xsputn(const char* text, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        pending_.append(text, static_cast<size_t>(n));
        if (pending_.find('\n') != std::string::npos) pass_on();
        return n;
    }

    int sync() override {
        std::lock_guard lock(mutex_);
        pass_on();
        return target_->pubsync();
    }

  private:
    void pass_on() {
        const std::string text = terminal_text(pending_);
        target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        pending_.clear();
    }

    std::ostream& stream_;
    std::streambuf* target_;
    std::mutex mutex_; // guards pending_ and the writes to target_
    std::string pending_;
};

TerminalStreams::TerminalStreams()
    : out_(std::make_unique<Filter>(std::cout)), err_(std::make_unique<Filter>(std::cerr)) {}

TerminalStreams::~TerminalStreams() = default;

} // namespace selvane::cli
