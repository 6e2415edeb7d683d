#include "ui/operator_dialogs.h"

#include "diag/report.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <vector>

namespace selvane::ui {

namespace {

QMessageBox::Icon report_icon(int level) {
    switch (err_level_icon(level)) {
    case ErrIcon::Exclamation: return QMessageBox::Warning;
    case ErrIcon::Stop: return QMessageBox::Critical;
    default: return QMessageBox::Information;
    }
}

// The toolkit's usual wording of the standard buttons.
const char* button_text(Answer answer) {
    switch (answer) {
    case Answer::No: return "&No";
    case Answer::Ok: return "OK";
    case Answer::Yes: return "&Yes";
    case Answer::Cancel: return "Cancel";
    case Answer::Retry: return "Retry";
    case Answer::Closed: break;
    }
    return "";
}

std::vector<Answer> button_row(Buttons buttons) {
    switch (buttons) {
    case Buttons::NoOk: return {Answer::No, Answer::Ok};
    case Buttons::YesCancel: return {Answer::Yes, Answer::Cancel};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::CancelRetry: return {Answer::Cancel, Answer::Retry};
    }
    return {};
}

// Boxes stay above every other window, as the operator must answer them.
void make_topmost(QMessageBox& box) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

void QtOperatorDialogs::report(QWidget* owner, int level, const QString& caption,
                               const QString& text) {
    QMessageBox box(report_icon(level), caption, text, QMessageBox::Ok, owner);
    make_topmost(box);
    box.exec();
}

Answer QtOperatorDialogs::ask(QWidget* owner, QuestionKind kind, Buttons buttons,
                              const QString& text) {
    bool error = kind == QuestionKind::Error;
    bool info = kind == QuestionKind::Information;
    QMessageBox box(error  ? QMessageBox::Critical
                    : info ? QMessageBox::Information
                           : QMessageBox::Question,
                    error  ? "Error"
                    : info ? "Question"
                           : "Confirm",
                    text, QMessageBox::NoButton, owner);
    make_topmost(box);
    // One role for all keeps the buttons in the order given.
    std::vector<std::pair<QAbstractButton*, Answer>> made;
    for (Answer answer : button_row(buttons))
        made.emplace_back(box.addButton(button_text(answer), QMessageBox::ActionRole), answer);
    Answer negative = buttons == Buttons::NoOk ? Answer::No : Answer::Cancel;
    for (auto& [b, answer] : made)
        if (answer == negative && kind == QuestionKind::Destructive)
            box.setDefaultButton(static_cast<QPushButton*>(b));
    // Escape and the close box press a button nobody sees, so closing the
    // box is told apart from its negative answer.
    QPushButton* closing = box.addButton("", QMessageBox::RejectRole);
    closing->hide();
    box.setEscapeButton(closing);
    box.exec();
    for (auto& [b, answer] : made)
        if (box.clickedButton() == b) return answer;
    return Answer::Closed;
}

std::optional<QString> QtOperatorDialogs::save_file(QWidget* owner,
                                                    const SaveFileRequest& request) {
    QFileDialog dialog(owner, "Save As", request.dir, request.filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The logger appends to the file it is given and the report says what it
    // replaces; neither asks about an existing file here.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.file.isEmpty()) dialog.selectFile(request.file);
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString chosen = dialog.selectedFiles().front();
        QDir dir = QFileInfo(chosen).absoluteDir();
        if (!request.dir_must_exist || dir.exists()) return chosen;
        QMessageBox::warning(&dialog, "Save As",
                             QString("The folder '%1' does not exist.").arg(dir.path()));
    }
    return std::nullopt;
}

bool QtOperatorDialogs::open_file(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
QtOperatorDialogs real_dialogs;
OperatorDialogs* current = &real_dialogs;
} // namespace

OperatorDialogs& operator_dialogs() {
    return *current;
}

void set_operator_dialogs(OperatorDialogs* dialogs) {
    current = dialogs ? dialogs : &real_dialogs;
}

} // namespace selvane::ui
