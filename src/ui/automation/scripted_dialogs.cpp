#include "ui/automation/scripted_dialogs.h"

namespace selvane::ui {

ShownBox ScriptedDialogs::record(ShownBox::Kind kind, QWidget* owner, const QString& text) {
    ShownBox box;
    box.kind = kind;
    box.text = text;
    box.had_owner = owner != nullptr;
    return box;
}

void ScriptedDialogs::keep(const ShownBox& box) {
    std::lock_guard lock(mutex_);
    shown_.push_back(box);
}

void ScriptedDialogs::report(QWidget* owner, int level, const QString& caption,
                             const QString& text) {
    ShownBox box = record(ShownBox::Report, owner, text);
    box.level = level;
    box.caption = caption;
    keep(box);
    if (on_report) on_report(box);
}

Answer ScriptedDialogs::ask(QWidget* owner, QuestionKind kind, Buttons buttons,
                            const QString& text) {
    ShownBox box = record(ShownBox::Question, owner, text);
    box.buttons = buttons;
    box.question = kind;
    keep(box);
    if (answers_.empty()) return default_answer;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::save_file(QWidget* owner, const SaveFileRequest& request) {
    ShownBox box = record(ShownBox::SaveFile, owner, request.file);
    box.request = request;
    keep(box);
    if (on_save_file) on_save_file();
    if (files_.empty()) return request.file;
    FileChoice choice = files_.front();
    files_.pop_front();
    if (!choice.chosen) return std::nullopt;
    return choice.file;
}

bool ScriptedDialogs::open_file(const QString& path) {
    keep(record(ShownBox::Open, nullptr, path));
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
