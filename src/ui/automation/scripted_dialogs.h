#pragma once

// Dialogs answered by a script instead of a person: the screenshot tool and
// the tests install them. Every box shown is recorded.

#include "ui/operator_dialogs.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace selvane::ui {

struct ShownBox {
    enum Kind { Report, Question, SaveFile, Open } kind = Report;
    int level = 0;     // reports
    QString caption;   // reports
    QString text;      // report and question texts, the save dialog's file, the opened file
    Buttons buttons{}; // questions
    QuestionKind question{};
    SaveFileRequest request; // save-file dialogs
    bool had_owner = false;
};

class ScriptedDialogs final : public OperatorDialogs {
  public:
    void report(QWidget* owner, int level, const QString& caption, const QString& text) override;
    Answer ask(QWidget* owner, QuestionKind kind, Buttons buttons, const QString& text) override;
    std::optional<QString> save_file(QWidget* owner, const SaveFileRequest& request) override;
    bool open_file(const QString& path) override;

    // Answers in turn; an unscripted question gets default_answer, an
    // unscripted save dialog keeps its proposed name.
    void answer(Answer a) { answers_.push_back(a); }
    void choose_file(const QString& file) { files_.push_back({true, file}); }
    void cancel_file() { files_.push_back({false, {}}); }
    Answer default_answer = Answer::Ok;
    // Runs while a report box would be open (on the interface thread).
    std::function<void(const ShownBox&)> on_report;
    // Runs while a save-file dialog would be open.
    std::function<void()> on_save_file;

    std::vector<ShownBox> shown();
    std::vector<ShownBox> reports();
    void clear();

  private:
    static ShownBox record(ShownBox::Kind kind, QWidget* owner, const QString& text);
    void keep(const ShownBox& box);

    std::mutex mutex_; // guards shown_; reports may come from the worker's wait
    std::vector<ShownBox> shown_;
    std::deque<Answer> answers_;
    struct FileChoice {
        bool chosen;
        QString file;
    };
    std::deque<FileChoice> files_;
};

} // namespace selvane::ui
