#pragma once

// The level linearisation dialog: two reference points for the level
// sensor's pressure line and two for its temperature line. The coefficient
// editor sets lin_adr, shows it, and reads the result afterwards.

#include "operator/calibration/level_linearisation.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;

namespace selvane::ui {

class TPLinDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit TPLinDialog(QWidget* owner);

    int lin_adr = 0;
    const LinResult& result() const { return lin_.result; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* edit(LinField field) const { return edits_[static_cast<int>(field)]; }

    void FormActivate();
    void OKBtnClick();
    void CancelBtnClick();

    LevelLinearisation lin_;
    std::array<QLineEdit*, LIN_FIELD_COUNT> edits_{};
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

} // namespace selvane::ui
