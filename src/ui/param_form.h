#pragma once

// The user parameter dialog: edits the selected node's position and
// description in the node table. It never talks to the bus; the main window
// writes the node when the dialog leaves transfer set.

#include "engine/node_table.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace selvane::ui {

class TParamForm final : public QDialog {
    Q_OBJECT

  public:
    explicit TParamForm(QWidget* main_window);

    NodeRecord node{};     // the selected node's record as the dialog opened
    bool changed = false;  // position or description differ from node
    bool transfer = false; // left with "Transfer..." and something changed

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void ButtonTransferClick();
    void ButtonCancelClick();

    QLabel* LabelDesc_s;
    QLabel* LabelDesc_l;
    QLabel* Label1;
    QLineEdit* EditPos;
    QLabel* Label2;
    QLineEdit* EditDescr;
    QPushButton* ButtonCancel;
    QPushButton* ButtonTransfer;
};

} // namespace selvane::ui
