#include "ui/automation/scripted_dialogs.h"

namespace selvane::ui {

void ScriptedDialogs::report(QWidget* owner, int level, const QString& caption,
                             const QString& text) {
    ShownBox box;
    box.kind = ShownBox::Report;
    box.level = level;
    box.caption = caption;
    box.text = text;
    box.had_owner = owner != nullptr;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(box);
    }
    if (on_report) on_report(box);
}

Answer ScriptedDialogs::ask(QWidget* owner, QuestionKind kind, Buttons buttons,
                            const QString& text) {
    ShownBox box;
    box.kind = ShownBox::Question;
    box.text = text;
    box.buttons = buttons;
    box.question = kind;
    box.had_owner = owner != nullptr;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(box);
    }
    if (answers_.empty()) return default_answer;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::save_file(QWidget* owner, const SaveFileRequest& request) {
    ShownBox box;
    box.kind = ShownBox::SaveFile;
    box.text = request.file;
    box.request = request;
    box.had_owner = owner != nullptr;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(box);
    }
    if (files_.empty()) return request.file;
    FileChoice choice = files_.front();
    files_.pop_front();
    if (!choice.chosen) return std::nullopt;
    return choice.file;
}

bool ScriptedDialogs::open_file(const QString& path) {
    ShownBox box;
    box.kind = ShownBox::Open;
    box.text = path;
    std::lock_guard lock(mutex_);
    shown_.push_back(box);
    return true;
}

std::vector<ShownBox> ScriptedDialogs::shown() {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<ShownBox> ScriptedDialogs::reports() {
    std::vector<ShownBox> out;
    for (const ShownBox& b : shown())
        if (b.kind == ShownBox::Report) out.push_back(b);
    return out;
}

void ScriptedDialogs::clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
}

} // namespace selvane::ui
