#include "ui/adr_type_form.h"

#include "ui/named.h"
#include "ui/operator_dialogs.h"
#include "ui/text_codec.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace selvane::ui {

namespace {

// The address and type texts are read from buffers of 200 characters.
constexpr int TEXT_MAX = 199;

} // namespace

TAdrTypeForm::TAdrTypeForm(QWidget* main_window) : QDialog(main_window) {
    setObjectName("AdrTypeForm");
    setWindowTitle("System Parameter");
    setModal(true);

    Label1 = named(new QLabel("Adr. (hex.)", this), "Label1");
    EditAdr = named(new QLineEdit(this), "EditAdr");
    EditAdr->setMaxLength(TEXT_MAX);
    Label3 = named(new QLabel("Adr. (dec.)", this), "Label3");
    EditAdrDec = named(new QLineEdit(this), "EditAdrDec");
    EditAdrDec->setMaxLength(5);
    Button1 = named(new QPushButton("<-", this), "Button1");
    ButtonAutoSNOClick = named(new QPushButton("Auto SNO", this), "ButtonAutoSNOClick");
    EditFilename = named(new QLineEdit("sno.txt", this), "EditFilename");
    ButtonFileClick = named(new QPushButton("...", this), "ButtonFileClick");
    Label2 = named(new QLabel("Type (dec.)", this), "Label2");
    ComboBoxTypes = named(new QComboBox(this), "ComboBoxTypes");
    ComboBoxTypes->setEditable(true);
    ComboBoxTypes->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxTypes->lineEdit()->setMaxLength(TEXT_MAX);
    ComboBoxTypes->setEditText("???");
    EditDetails = named(new QLineEdit(this), "EditDetails");
    EditDetails->setReadOnly(true);
    EditDetails->setEnabled(false);
    ButtonCancel = named(new QPushButton("Cancel", this), "ButtonCancel");
    ButtonTransfer = named(new QPushButton("Transfer...", this), "ButtonTransfer");
    // Enter presses "Transfer...", which asks before it changes anything;
    // no other button may take it and overwrite what was typed.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    ButtonTransfer->setDefault(true);
    build_layout();

    EditAdrDec->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TAdrTypeForm::EditAdrDecClick);
    connect(ComboBoxTypes, &QComboBox::editTextChanged, this, &TAdrTypeForm::ComboBoxTypesChange);
    connect(ButtonTransfer, &QPushButton::clicked, this, &TAdrTypeForm::ButtonTransferClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TAdrTypeForm::ButtonCancelClick);
    connect(ButtonFileClick, &QPushButton::clicked, this, &TAdrTypeForm::ButtonFileClickClick);
    connect(ButtonAutoSNOClick, &QPushButton::clicked, this,
            &TAdrTypeForm::ButtonAutoSNOClickClick);
}

void TAdrTypeForm::build_layout() {
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EditAdr, 0, 1);
    grid->addWidget(Button1, 0, 2);
    grid->addWidget(Label3, 0, 3);
    grid->addWidget(EditAdrDec, 0, 4);
    grid->addWidget(ButtonAutoSNOClick, 1, 0);
    grid->addWidget(EditFilename, 1, 1, 1, 3);
    grid->addWidget(ButtonFileClick, 1, 4);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(ComboBoxTypes, 2, 1, 1, 4);
    grid->addWidget(EditDetails, 3, 0, 1, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonTransfer);
    grid->addLayout(buttons, 4, 0, 1, 5);
    setMinimumWidth(460);
}

void TAdrTypeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// A click into the decimal field and leaving it both convert it; Enter in
// it converts it too, and goes no further.
bool TAdrTypeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != EditAdrDec) return QDialog::eventFilter(watched, event);
    const bool leaving = event->type() == QEvent::FocusOut && isVisible();
    if (event->type() == QEvent::MouseButtonPress || leaving) EditAdrDecClick();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditAdrDecClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAdrTypeForm::FormShow() {
    AdrTypeView view = edit.show(windowTitle().toStdString());
    setWindowTitle(QString::fromStdString(view.caption));
    show_address(view.adr);
    const QSignalBlocker quiet(ComboBoxTypes);
    ComboBoxTypes->clear();
    for (const std::string& entry : view.types) ComboBoxTypes->addItem(from_cp1252(entry));
    ComboBoxTypes->setCurrentIndex(view.type_entry);
    ComboBoxTypes->setEditText(from_cp1252(view.type_text));
    EditDetails->setText(from_cp1252(view.details));
}

void TAdrTypeForm::ComboBoxTypesChange() {
    EditDetails->setText(from_cp1252(type_details(to_cp1252(ComboBoxTypes->currentText()))));
}

void TAdrTypeForm::show_address(const AddressTexts& adr) {
    EditAdr->setText(QString::fromStdString(adr.hex));
    EditAdrDec->setText(QString::fromStdString(adr.dec));
}

void TAdrTypeForm::EditAdrDecClick() {
    if (auto adr = decimal_address(EditAdrDec->text().toStdString())) show_address(*adr);
}

// Whatever stops the change short of the operator's OK (a refused value, an
// address in use, Cancel in the question, a serial-number file that cannot
// be written) leaves the dialog open with every field as typed.
void TAdrTypeForm::ButtonTransferClick() {
    const std::string type_text = to_cp1252(ComboBoxTypes->currentText());
    switch (edit.check(EditAdr->text().toStdString(), type_text)) {
    case TransferStep::StayOpen:
    case TransferStep::Conflict: return;
    case TransferStep::Close: reject(); return;
    case TransferStep::Ask: break;
    }
    const QString question = QString::fromStdString(edit.question());
    if (operator_dialogs().ask(this, QuestionKind::Confirmation, Buttons::OkCancel, question) !=
        Answer::Ok)
        return;
    if (edit.confirm(type_text)) accept();
}

void TAdrTypeForm::ButtonCancelClick() {
    reject();
}

void TAdrTypeForm::ButtonFileClickClick() {
    SaveFileRequest request;
    request.file = EditFilename->text();
    request.filters = "Text (*.txt)";
    if (auto chosen = operator_dialogs().save_file(this, request)) EditFilename->setText(*chosen);
}

void TAdrTypeForm::ButtonAutoSNOClickClick() {
    if (auto adr = auto_sno(EditFilename->text().toStdString())) show_address(*adr);
}

} // namespace selvane::ui
