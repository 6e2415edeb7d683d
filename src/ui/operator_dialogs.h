#pragma once

// Everything the windows ask of a person in a modal box: reports, questions,
// the save-file dialog, and the desktop's open action. The program shows real
// boxes; tests install answers of their own, so no test waits for a person.

#include <QString>

#include <optional>

class QWidget;

namespace selvane::ui {

// The buttons of a question, in the order they stand.
enum class Buttons { NoOk, YesCancel, OkCancel, CancelRetry };
// Closed: the box was closed (Escape, its close box) without a button chosen.
enum class Answer { No, Ok, Yes, Cancel, Retry, Closed };
// A confirmation carries a question icon, an error question a stop icon; an
// information question is captioned "Question" and carries the information
// icon. A destructive confirmation (its positive answer destroys data) looks
// like a confirmation but has its negative answer as the default button, so
// Return keeps the data.
enum class QuestionKind { Confirmation, Error, Information, Destructive };

struct SaveFileRequest {
    QString file;    // the name the dialog starts with
    QString dir;     // the directory it starts in when file has none
    QString filters; // Qt filter list, e.g. "CSV (*.csv);;Textfile (*.txt)"
    bool dir_must_exist = false;
};

class OperatorDialogs {
  public:
    virtual ~OperatorDialogs() = default;
    // A report box with a single OK button; returns once confirmed.
    virtual void report(QWidget* owner, int level, const QString& caption, const QString& text) = 0;
    // Closing the box without a button answers Closed, which every caller
    // takes as the negative answer unless it means more (Escape on a
    // question that leads to a bus job either way starts none).
    virtual Answer ask(QWidget* owner, QuestionKind kind, Buttons buttons, const QString& text) = 0;
    // The chosen file, or nothing when cancelled.
    virtual std::optional<QString> save_file(QWidget* owner, const SaveFileRequest& request) = 0;
    // Asks the desktop to open the file in its associated application.
    virtual bool open_file(const QString& path) = 0;
};

// Real boxes and dialogs.
class QtOperatorDialogs final : public OperatorDialogs {
  public:
    void report(QWidget* owner, int level, const QString& caption, const QString& text) override;
    Answer ask(QWidget* owner, QuestionKind kind, Buttons buttons, const QString& text) override;
    std::optional<QString> save_file(QWidget* owner, const SaveFileRequest& request) override;
    bool open_file(const QString& path) override;
};

OperatorDialogs& operator_dialogs();
// Installs dialogs (nullptr restores the real ones); the caller keeps ownership.
void set_operator_dialogs(OperatorDialogs* dialogs);

} // namespace selvane::ui
