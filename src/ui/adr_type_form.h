#pragma once

// The address and type dialog: gives the selected node a new bus address and
// type code in the node table, optionally logging the address in the
// serial-number file. It never talks to the bus; the main window writes the
// node when the dialog leaves transfer set.

#include "operator/adr_type_edit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace selvane::ui {

class TAdrTypeForm final : public QDialog {
    Q_OBJECT

  public:
    explicit TAdrTypeForm(QWidget* main_window);

    // The copy, changed, and transfer: set when the change was confirmed and
    // the selected record holds the new values.
    AdrTypeEdit edit;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_layout();
    void FormShow();
    void ComboBoxTypesChange();
    void ButtonTransferClick();
    void ButtonCancelClick();
    void EditAdrDecClick();
    void ButtonFileClickClick();
    void ButtonAutoSNOClickClick();
    void show_address(const AddressTexts& adr);

    QLabel* Label1;
    QLineEdit* EditAdr;
    QLabel* Label3;
    QLineEdit* EditAdrDec;
    QPushButton* Button1;
    QPushButton* ButtonAutoSNOClick;
    QLineEdit* EditFilename;
    QPushButton* ButtonFileClick;
    QLabel* Label2;
    QComboBox* ComboBoxTypes;
    QLineEdit* EditDetails;
    QPushButton* ButtonCancel;
    QPushButton* ButtonTransfer;
};

} // namespace selvane::ui
