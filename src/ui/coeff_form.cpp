#include "ui/coeff_form.h"

#include "engine/sensor_types.h"
#include "operator/calibration/calibration_calculators.h"
#include "ui/named.h"
#include "ui/operator_dialogs.h"
#include "ui/plin_dialog.h"
#include "ui/screen_fit.h"
#include "ui/text_codec.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace selvane::ui {

namespace {

// Typed input limits; 0 for the fields that take any length.
int input_limit(CoeffField f) {
    using F = CoeffField;
    switch (f) {
    case F::VeltorOffset:
    case F::VeltorSoll: return 6;
    case F::SetNo:
    case F::SetNoPT: return 3;
    case F::PX0:
    case F::PX1:
    case F::TX0:
    case F::TX1:
    case F::PTOff:
    case F::PTMulti:
    case F::LDOffset: return 32;
    case F::PTSoll: return 8;
    case F::LDsoll: return 9;
    default: return 0;
    }
}

// Limits what the operator types without cutting the texts the window sets
// itself: the initial "PT Soll" is longer than what may be typed there.
class TypedLengthLimit final : public QValidator {
  public:
    TypedLengthLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& text, int&) const override {
        return text.size() <= limit_ ? Acceptable : Invalid;
    }

  private:
    int limit_;
};

bool read_only(CoeffField f) {
    using F = CoeffField;
    return f == F::VeltorIstCnt || f == F::VeltorIstoC || f == F::INTIstCnt || f == F::INTIstoC ||
           f == F::LDist || f == F::PTIstoC;
}

QLabel* big_bold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    label->setFont(font);
    return label;
}

} // namespace

TCoeffForm::TCoeffForm(QWidget* main_window, TPLinDialog* plin)
    : QDialog(main_window), plin_(plin) {
    setObjectName("CoeffForm");
    setWindowTitle("Coefficients");
    setModal(true);

    LabelDesc_s = named(new QLabel(this), "LabelDesc_s");
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(true);
    LabelDesc_s->setFont(fixed);
    LabelDesc_l = named(new QLabel(this), "LabelDesc_l");
    Label1 = named(new QLabel("Memory (dec.)", this), "Label1");
    ListBoxCoeff = named(new QListWidget(this), "ListBoxCoeff");
    ListBoxCoeff->setSelectionMode(QAbstractItemView::NoSelection);
    ButtonCancel = named(new QPushButton("Cancel", this), "ButtonCancel");
    ButtonTransfer = named(new QPushButton("Transfer", this), "ButtonTransfer");
    ResetCBut = named(new QPushButton("Reset Coeffs.", this), "ResetCBut");

    build_veltor_box();
    build_level_box();
    build_pt100_box();
    build_cell_box();
    for (int i = 0; i < COEFF_FIELD_COUNT; ++i) {
        auto f = static_cast<CoeffField>(i);
        if (int limit = input_limit(f))
            edits_[i]->setValidator(new TypedLengthLimit(limit, edits_[i]));
        edits_[i]->setReadOnly(read_only(f));
        edits_[i]->setText(QString::fromStdString(editor.text(f)));
    }

    // Enter in a field presses no button: each of them acts on the node.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    auto* boxes = new QVBoxLayout;
    for (QGroupBox* box : {GroupBoxVeltor, GroupBoxLevel1, GroupPT100, GroupBoxLD})
        boxes->addWidget(box);
    boxes->addStretch(1);
    auto* memory = new QVBoxLayout;
    memory->addWidget(Label1);
    memory->addWidget(ListBoxCoeff);
    auto* middle = new QHBoxLayout;
    middle->addLayout(boxes, 1);
    middle->addLayout(memory);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ResetCBut);
    buttons->addStretch(1);
    buttons->addWidget(ButtonTransfer);
    auto* top = new QVBoxLayout(scroll_body(this));
    top->addWidget(LabelDesc_s);
    top->addWidget(LabelDesc_l);
    top->addLayout(middle, 1);
    top->addLayout(buttons);

    connect(ButtonTransfer, &QPushButton::clicked, this, &TCoeffForm::ButtonTransferClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TCoeffForm::ButtonCancelClick);
    connect(ResetCBut, &QPushButton::clicked, this, &TCoeffForm::ResetCButClick);
    connect(PLinBut, &QPushButton::clicked, this, &TCoeffForm::PLinButClick);
    connect(ButtonCalc, &QPushButton::clicked, this, &TCoeffForm::ButtonCalcClick);
    connect(ButtonPTCalc, &QPushButton::clicked, this, &TCoeffForm::ButtonPTCalcClick);
    connect(ButtonLDCalc, &QPushButton::clicked, this, &TCoeffForm::ButtonLDCalcClick);
}

// A field with its label above it.
QLineEdit* TCoeffForm::add_field(QGridLayout* grid, int row, int col, const QString& label,
                                 CoeffField field) {
    QWidget* owner = grid->parentWidget();
    if (!label.isEmpty()) grid->addWidget(new QLabel(label, owner), row, col);
    auto* e = named(new QLineEdit(owner), coeff_field_name(field));
    grid->addWidget(e, row + 1, col);
    edits_[static_cast<int>(field)] = e;
    return e;
}

void TCoeffForm::build_veltor_box() {
    using F = CoeffField;
    GroupBoxVeltor = named(new QGroupBox("Veltor V1.x", this), "GroupBoxVeltor");
    auto* grid = new QGridLayout(GroupBoxVeltor);
    Label11 = named(big_bold(new QLabel("PT", GroupBoxVeltor)), "Label11");
    grid->addWidget(Label11, 1, 0);
    add_field(grid, 0, 1, "PtOffset", F::VeltorOffset);
    add_field(grid, 0, 2, "Curr. Cnt.", F::VeltorIstCnt);
    add_field(grid, 0, 3, QString::fromUtf8("Curr. °C"), F::VeltorIstoC);
    add_field(grid, 0, 4, QString::fromUtf8("SetPoint °C"), F::VeltorSoll);
    ButtonCalc = named(new QPushButton("Calc", GroupBoxVeltor), "ButtonCalc");
    grid->addWidget(ButtonCalc, 1, 5);

    GroupBoxVeltor_f2013 = named(new QGroupBox(GroupBoxVeltor), "GroupBoxVeltor_f2013");
    auto* inner = new QGridLayout(GroupBoxVeltor_f2013);
    Label22 = named(big_bold(new QLabel("INT", GroupBoxVeltor_f2013)), "Label22");
    inner->addWidget(Label22, 1, 0);
    add_field(inner, 0, 1, "IntOffset", F::INTOffset);
    add_field(inner, 0, 2, "", F::INTIstCnt);
    add_field(inner, 0, 3, "", F::INTIstoC);
    add_field(inner, 0, 4, "", F::INTSoll);
    grid->addWidget(GroupBoxVeltor_f2013, 2, 0, 1, 6);
    Label3 = named(new QLabel("(x: no changes)", GroupBoxVeltor), "Label3");
    grid->addWidget(Label3, 3, 4);
}

void TCoeffForm::build_level_box() {
    using F = CoeffField;
    GroupBoxLevel1 = named(new QGroupBox("Flumo V1.0", this), "GroupBoxLevel1");
    auto* grid = new QGridLayout(GroupBoxLevel1);
    add_field(grid, 0, 0, "Par.-ID", F::SetNo);
    grid->addWidget(new QLabel("Pressure", GroupBoxLevel1), 0, 1);
    add_field(grid, 0, 2, "Offset (X0)", F::PX0);
    add_field(grid, 0, 3, "Multi (X1)", F::PX1);
    grid->addWidget(new QLabel("Temperature", GroupBoxLevel1), 2, 1);
    add_field(grid, 2, 2, "Offset (X0)", F::TX0);
    add_field(grid, 2, 3, "Multi (X1)", F::TX1);
    PLinBut = named(new QPushButton("Calc. Coeffs.", GroupBoxLevel1), "PLinBut");
    grid->addWidget(PLinBut, 3, 0);
}

void TCoeffForm::build_pt100_box() {
    using F = CoeffField;
    GroupPT100 = named(new QGroupBox("PT100-HighPrec or Omnix Node", this), "GroupPT100");
    auto* grid = new QGridLayout(GroupPT100);
    add_field(grid, 0, 0, "Par.-ID", F::SetNoPT)
        ->setToolTip("Par.-ID:1:PT100 , 2:A0/GND: 2^23:2048mV, 4:A2/GND via 100Ohm: 8192000:20mA");
    add_field(grid, 0, 1, "Offset (X0)", F::PTOff);
    add_field(grid, 0, 2, "Multi (X1)", F::PTMulti);
    add_field(grid, 0, 3, QString::fromUtf8("Curr. °C"), F::PTIstoC);
    add_field(grid, 0, 4, QString::fromUtf8("SetPoint °C"), F::PTSoll);
    ButtonPTCalc = named(new QPushButton("Calc", GroupPT100), "ButtonPTCalc");
    grid->addWidget(ButtonPTCalc, 1, 5);
}

void TCoeffForm::build_cell_box() {
    using F = CoeffField;
    GroupBoxLD = named(new QGroupBox("Dromik-Cell", this), "GroupBoxLD");
    auto* grid = new QGridLayout(GroupBoxLD);
    add_field(grid, 0, 0, "Zeropoint /LO", F::LDZero);
    add_field(grid, 0, 1, "Endpoint /HI", F::LDEnd);
    add_field(grid, 0, 2, "Typ", F::LDTyp);
    add_field(grid, 0, 3, "Offset (X0)", F::LDOffset);
    add_field(grid, 2, 0, "Curr. (bar)", F::LDist);
    add_field(grid, 2, 1, "SetPoint (bar)", F::LDsoll);
    ButtonLDCalc = named(new QPushButton("Calc", GroupBoxLD), "ButtonLDCalc");
    grid->addWidget(ButtonLDCalc, 3, 2);
}

void TCoeffForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCoeffForm::fields_to_editor() {
    for (int i = 0; i < COEFF_FIELD_COUNT; ++i)
        editor.text(static_cast<CoeffField>(i)) = edits_[i]->text().toStdString();
}

void TCoeffForm::editor_to_fields() {
    for (int i = 0; i < COEFF_FIELD_COUNT; ++i) {
        QString text = QString::fromStdString(editor.text(static_cast<CoeffField>(i)));
        if (edits_[i]->text() != text) edits_[i]->setText(text);
    }
}

bool TCoeffForm::ask_ok(const char* question) {
    return operator_dialogs().ask(this, QuestionKind::Information, Buttons::OkCancel, question) ==
           Answer::Ok;
}

void TCoeffForm::FormShow() {
    fields_to_editor(); // the set points keep what was typed
    editor.show();
    setWindowTitle(QString::fromStdString(editor.caption(windowTitle().toStdString())));
    const SensorType& type = sensor_types[editor.node.typ_index];
    LabelDesc_s->setText(from_cp1252(type.name));
    LabelDesc_l->setText(from_cp1252(type.descr));
    ListBoxCoeff->clear();
    for (const std::string& line : editor.list_lines())
        ListBoxCoeff->addItem(QString::fromStdString(line));
    // The list shows every byte of a type where the screen has room (the
    // editor scrolls where it has not).
    constexpr int SHOWN_LINES_MAX = 24;
    const int lines = std::min(ListBoxCoeff->count(), SHOWN_LINES_MAX);
    ListBoxCoeff->setMinimumHeight(
        lines > 0 ? lines * ListBoxCoeff->sizeHintForRow(0) + 2 * ListBoxCoeff->frameWidth() : 0);
    const unsigned groups = editor.groups();
    GroupBoxVeltor->setVisible(groups & GROUP_VELTOR);
    GroupBoxVeltor_f2013->setVisible(groups & GROUP_VELTOR_INT);
    GroupBoxLevel1->setVisible(groups & GROUP_LEVEL);
    GroupPT100->setVisible(groups & GROUP_PT100);
    GroupBoxLD->setVisible(groups & GROUP_CELL);
    editor_to_fields();
    body_changed(this);
    adjustSize();
}

void TCoeffForm::ButtonTransferClick() {
    fields_to_editor();
    if (editor.press_transfer()) accept();
}

void TCoeffForm::ButtonCancelClick() {
    reject();
}

void TCoeffForm::ResetCButClick() {
    if (editor.press_reset([this](const char* q) { return ask_ok(q); })) accept();
}

void TCoeffForm::PLinButClick() {
    if (!editor.may_linearise([this](const char* q) { return ask_ok(q); })) return;
    plin_->lin_adr = editor.node.adr;
    plin_->exec();
    fields_to_editor();
    editor.take_linearisation(plin_->result());
    editor_to_fields();
}

void TCoeffForm::ButtonCalcClick() {
    fields_to_editor();
    calc_veltor(editor, bk_selected());
    editor_to_fields();
}

void TCoeffForm::ButtonPTCalcClick() {
    fields_to_editor();
    calc_pt100(editor, bk_selected());
    editor_to_fields();
}

void TCoeffForm::ButtonLDCalcClick() {
    fields_to_editor();
    calc_cell(editor, bk_selected());
    editor_to_fields();
}

} // namespace selvane::ui
