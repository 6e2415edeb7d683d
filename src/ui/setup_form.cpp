#include "ui/setup_form.h"

#include "operator/node_report.h"
#include "operator/settings.h"
#include "ui/named.h"
#include "ui/operator_dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvane::ui {

TSetupForm::TSetupForm(QWidget* main_window) : QDialog(main_window) {
    setObjectName("SetupForm");
    setWindowTitle("Setup");
    setModal(true);

    GroupBox1 = named(new QGroupBox("Excel Trennzeichen", this), "GroupBox1");
    RB_Semi = named(new QRadioButton("Semikolon (;)", GroupBox1), "RB_Semi");
    RB_Komma = named(new QRadioButton("Komma (,)", GroupBox1), "RB_Komma");
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(RB_Semi, 0, Qt::AlignLeft);
    group->addWidget(RB_Komma, 0, Qt::AlignLeft);
    BtnReport = named(new QPushButton("Report erstellen", this), "BtnReport");
    BtnReport->setAutoDefault(false);
    BtnOK = named(new QPushButton("OK", this), "BtnOK");
    BtnOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(BtnReport);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnOK);
    layout->addLayout(bottom);
    setMinimumWidth(240);

    // clicked, not toggled: only the operator's choice sets the separator.
    connect(RB_Semi, &QRadioButton::clicked, this, &TSetupForm::RB_SemiClick);
    connect(RB_Komma, &QRadioButton::clicked, this, &TSetupForm::RB_KommaClick);
    connect(BtnReport, &QPushButton::clicked, this, &TSetupForm::BtnReportClick);
    connect(BtnOK, &QPushButton::clicked, this, &TSetupForm::BtnOKClick);
}

void TSetupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Anything but ';' counts as ',' from here on, so the buttons and the
// separator the logger writes never disagree.
void TSetupForm::FormShow() {
    if (op_settings.csv_sep == ';') {
        RB_Semi->setChecked(true);
    } else {
        RB_Komma->setChecked(true);
        op_settings.csv_sep = ',';
    }
}

void TSetupForm::RB_SemiClick() {
    op_settings.csv_sep = ';';
}

void TSetupForm::RB_KommaClick() {
    op_settings.csv_sep = ',';
}

void TSetupForm::BtnReportClick() {
    make_node_report([this](const std::string& proposed) -> std::optional<std::string> {
        SaveFileRequest request;
        request.file = QString::fromStdString(proposed);
        request.filters = "Textfile (*.txt)";
        auto chosen = operator_dialogs().save_file(this, request);
        if (!chosen) return std::nullopt;
        return chosen->toStdString();
    });
}

void TSetupForm::BtnOKClick() {
    close();
}

} // namespace selvane::ui
