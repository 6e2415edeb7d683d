#pragma once

// The coefficient editor: shows the selected node's coefficient bytes and
// the fields of its type, runs the calculators and the level linearisation,
// and on Transfer or Reset puts the edited copy back into the node table.
// It never talks to the bus; the main window writes the node when the
// editor leaves transfer set.

#include "operator/calibration/coeff_editor.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QGridLayout;

namespace selvane::ui {

class TPLinDialog;

class TCoeffForm final : public QDialog {
    Q_OBJECT

  public:
    TCoeffForm(QWidget* main_window, TPLinDialog* plin);

    // Whether the node's coefficients are to be written now.
    bool transfer() const { return editor.transfer; }

    CoeffEditor editor;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build_veltor_box();
    void build_level_box();
    void build_pt100_box();
    void build_cell_box();
    QLineEdit* add_field(QGridLayout* grid, int row, int col, const QString& label,
                         CoeffField field);
    QLineEdit* edit(CoeffField field) const { return edits_[static_cast<int>(field)]; }
    void fields_to_editor();
    void editor_to_fields();
    bool ask_ok(const char* question);

    void FormShow();
    void ButtonTransferClick();
    void ButtonCancelClick();
    void ResetCButClick();
    void PLinButClick();
    void ButtonCalcClick();
    void ButtonPTCalcClick();
    void ButtonLDCalcClick();

    TPLinDialog* plin_;
    std::array<QLineEdit*, COEFF_FIELD_COUNT> edits_{};

    QLabel* LabelDesc_s;
    QLabel* LabelDesc_l;
    QLabel* Label1;
    QListWidget* ListBoxCoeff;
    QGroupBox* GroupBoxVeltor;
    QGroupBox* GroupBoxVeltor_f2013;
    QGroupBox* GroupBoxLevel1;
    QGroupBox* GroupPT100;
    QGroupBox* GroupBoxLD;
    QPushButton* ButtonCalc;
    QPushButton* ButtonPTCalc;
    QPushButton* ButtonLDCalc;
    QPushButton* PLinBut;
    QLabel* Label3;
    QLabel* Label11;
    QLabel* Label22;
    QPushButton* ButtonCancel;
    QPushButton* ButtonTransfer;
    QPushButton* ResetCBut;
};

} // namespace selvane::ui
