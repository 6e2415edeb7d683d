#include "ui/param_form.h"

#include "engine/sensor_types.h"
#include "operator/user_params_edit.h"
#include "ui/named.h"
#include "ui/text_codec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace selvane::ui {

TParamForm::TParamForm(QWidget* main_window) : QDialog(main_window) {
    setObjectName("ParamForm");
    setWindowTitle("Parameter");
    setModal(true);

    LabelDesc_s = named(new QLabel(this), "LabelDesc_s");
    QFont bold = LabelDesc_s->font();
    bold.setBold(true);
    LabelDesc_s->setFont(bold);
    LabelDesc_l = named(new QLabel(this), "LabelDesc_l");
    Label1 = named(new QLabel("Position", this), "Label1");
    EditPos = named(new QLineEdit(this), "EditPos");
    EditPos->setMaxLength(6);
    Label2 = named(new QLabel("Description", this), "Label2");
    EditDescr = named(new QLineEdit(this), "EditDescr");
    EditDescr->setMaxLength(BK_DESCR_LEN);
    ButtonCancel = named(new QPushButton("Cancel", this), "ButtonCancel");
    ButtonTransfer = named(new QPushButton("Transfer...", this), "ButtonTransfer");
    ButtonTransfer->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelDesc_s, 0, 0, 1, 2);
    grid->addWidget(LabelDesc_l, 1, 0, 1, 2);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(EditPos, 2, 1);
    grid->addWidget(Label2, 3, 0);
    grid->addWidget(EditDescr, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonTransfer);
    grid->addLayout(buttons, 4, 0, 1, 2);
    setMinimumWidth(360);

    connect(ButtonTransfer, &QPushButton::clicked, this, &TParamForm::ButtonTransferClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TParamForm::ButtonCancelClick);
}

void TParamForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TParamForm::FormShow() {
    node = bk_selected();
    setWindowTitle(QString::fromStdString(user_params_caption(windowTitle().toStdString(), node)));
    transfer = changed = false;
    EditPos->setText(QString::number(node.user_pos));
    EditDescr->setText(from_cp1252(node.user_descr));
    const SensorType& type = sensor_types[node.typ_index];
    LabelDesc_s->setText(from_cp1252(type.name));
    LabelDesc_l->setText(from_cp1252(type.descr));
}

// A refused value leaves the dialog open with both fields as typed.
void TParamForm::ButtonTransferClick() {
    const std::optional<long> pos = typed_position(EditPos->text().toStdString());
    if (!pos) return;
    const std::optional<std::string> descr = typed_description(EditDescr->text().toStdString());
    if (!descr) return;
    EditOutcome outcome = user_params_transfer(node, *pos, *descr);
    if (outcome == EditOutcome::StayOpen) return;
    changed = transfer = outcome == EditOutcome::Stored;
    accept();
}

void TParamForm::ButtonCancelClick() {
    reject();
}

} // namespace selvane::ui
