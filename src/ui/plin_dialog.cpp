#include "ui/plin_dialog.h"

#include "ui/named.h"
#include "ui/screen_fit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace selvane::ui {

TPLinDialog::TPLinDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("PLinDialog");
    setWindowTitle("Linearisation 'Flumo V1.0'");
    setModal(true);

    auto* grid = new QGridLayout(scroll_body(this));
    auto label = [this, grid](const char* name, const QString& text, int row, int col,
                              int span = 1) {
        grid->addWidget(named(new QLabel(text, this), name), row, col, 1, span);
    };
    for (int i = 0; i < LIN_FIELD_COUNT; ++i) {
        auto f = static_cast<LinField>(i);
        auto* e =
            named(new QLineEdit(QString::fromStdString(lin_.text(f)), this), lin_field_name(f));
        e->setMaxLength(f == LinField::MwADP0 || f == LinField::MwADP1 ? 80 : 32);
        edits_[i] = e;
    }
    label("Label6", "Druck", 0, 0);
    label("Label14", "(2 Punkte angeben)", 0, 1);
    label("Label1", "Messwert-Paar A/D (mit 'Komma' getrennt)", 1, 1);
    label("Label2", "Wasserdruck (bar)", 1, 2);
    label("Label3", "Opt. Luftdrucj (bar)", 1, 3);
    label("Label4", "Punkt1:", 2, 0);
    label("Label5", "Punkt2", 3, 0);
    const LinField pressure[2][3] = {{LinField::MwADP0, LinField::Druck0, LinField::Luft0},
                                     {LinField::MwADP1, LinField::Druck1, LinField::Luft1}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) grid->addWidget(edit(pressure[r][c]), 2 + r, 1 + c);
    label("Label12", "(oder nichts eintragen)", 4, 3);
    label("Label11", "Temperatur (2 Punkte angeben!)", 5, 0, 2);
    label("Label9", "Messwert A/D", 6, 1);
    label("Label10", QString::fromUtf8("Temperatur (°C)"), 6, 2);
    label("Label7", "Punkt1:", 7, 0);
    label("Label8", "Punkt2", 8, 0);
    const LinField temperature[2][2] = {{LinField::MwADT0, LinField::Temp0},
                                        {LinField::MwADT1, LinField::Temp1}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) grid->addWidget(edit(temperature[r][c]), 7 + r, 1 + c);
    label("Label13",
          "Hinweis: Wenn Punkt1/2 leer (fuer Temp. oder Druck, wird jew. Koeffizient nicht "
          "berechnet",
          9, 0, 4);

    OKBtn = named(new QPushButton("Calc. and OK", this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 10, 0, 1, 4);

    connect(OKBtn, &QPushButton::clicked, this, &TPLinDialog::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPLinDialog::CancelBtnClick);
}

void TPLinDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TPLinDialog::FormActivate() {
    setWindowTitle(QString::fromStdString(LevelLinearisation::caption(lin_adr)));
    // A cancelled use keeps what was typed too.
    for (int i = 0; i < LIN_FIELD_COUNT; ++i)
        lin_.text(static_cast<LinField>(i)) = edits_[i]->text().toStdString();
    lin_.activate();
    for (int i = 0; i < LIN_FIELD_COUNT; ++i)
        edits_[i]->setText(QString::fromStdString(lin_.text(static_cast<LinField>(i))));
}

// A refusal leaves the dialog open with every field as typed.
void TPLinDialog::OKBtnClick() {
    for (int i = 0; i < LIN_FIELD_COUNT; ++i)
        lin_.text(static_cast<LinField>(i)) = edits_[i]->text().toStdString();
    if (lin_.calculate()) accept();
}

void TPLinDialog::CancelBtnClick() {
    reject();
}

} // namespace selvane::ui
