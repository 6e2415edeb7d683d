#pragma once

// The setup dialog: the CSV separator of the data logger, and the node
// report written from the node table.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace selvane::ui {

class TSetupForm final : public QDialog {
    Q_OBJECT

  public:
    explicit TSetupForm(QWidget* main_window);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void RB_SemiClick();
    void RB_KommaClick();
    void BtnReportClick();
    void BtnOKClick();

    QGroupBox* GroupBox1;
    QRadioButton* RB_Semi;
    QRadioButton* RB_Komma;
    QPushButton* BtnReport;
    QPushButton* BtnOK;
};

} // namespace selvane::ui
