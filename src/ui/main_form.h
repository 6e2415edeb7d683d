#pragma once

// The main window: start-up (mode switch, settings), the node list and the
// terminal, and the column of buttons that start every bus job and open the
// dialogs. The program starts the bus engine before the window and stops it
// after. Jobs run through the progress dialog, so the window touches the
// node table only while no job runs.

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace selvane {
class JobRunner;
}

namespace selvane::ui {

class TProgressForm;
class TParamForm;
class TTimerForm;
class TTarnClipboard;
class TSetupForm;
class TAdrTypeForm;
class TCoeffForm;

// The windows the main window opens; they are created after it.
struct MainWindowLinks {
    TProgressForm* progress = nullptr;
    TParamForm* param = nullptr;
    TTimerForm* logger = nullptr;
    TTarnClipboard* clipboard = nullptr;
    TSetupForm* setup = nullptr;
    TAdrTypeForm* adr_type = nullptr;
    TCoeffForm* coeff = nullptr;
};

class TMain final : public QWidget {
    Q_OBJECT

  public:
    // Reads the mode switches in args (the arguments after the program name).
    explicit TMain(const std::vector<std::string>& args);
    ~TMain() override;

    // Names the bus in the caption, for a computer with a window per bus.
    void show_bus_id(const std::string& bus);
    void link_windows(const MainWindowLinks& links) { links_ = links; }

    void SetButtonLevel(int level);
    void ShowNodeList(int how);
    void AddTerminalLine(const QString& text);
    int CompleteNodeData(int what, int index);
    int MeasureNodes(int index);

    // After completing node data: the node list and the buttons again.
    void data_completed();

    // One tick of the terminal timer: takes every complete line queued.
    void TimerTerminalTimer();

    int term_count = 0;
    int op_mode = 0;
    bool clip_shown = false;

  signals:
    // The window was closed: the program ends.
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_controls();
    QWidget* build_button_column();
    QWidget* build_lists();
    void connect_handlers();
    void set_level_by_selection();
    void copy_line(const QString& text);
    // Every job of the window and of the dialogs it opens runs through the progress dialog.
    JobRunner& jobs();
    int run_on_selected(int cmd);

    void FormShow();
    void fit_to_screen();
    void FormClose();
    void ButtonScanClick();
    void BitBtnScanAllClick();
    void ListBoxNodesClick();
    void BitBtnParClick();
    void BitBtnSysParClick();
    void BitBtnSystemClick();
    void BitBtnMeasureSingleClick();
    void BitBtnMeasureAllClick();
    void BitBtnTimeClick();
    void BitBtnTestParClick();
    void CheckBoxSystemClick();
    void ListBoxTerminalClick(QListWidgetItem* item);
    void BitBtnSetupClick();
    void ButtonExitClick();

    QPushButton* BitBtnScan;
    QPushButton* BitBtnScanAll;
    QPushButton* BitBtnPar;
    QPushButton* BitBtnMeasureSingle;
    QPushButton* BitBtnMeasureAll;
    QPushButton* BitBtnTime;
    QCheckBox* CheckBoxSystem;
    QPushButton* BitBtnSysPar;
    QPushButton* BitBtnSystem;
    QPushButton* BitBtnTestPar;
    QPushButton* BitBtnSetup;
    QLabel* LabelMode;
    QPushButton* BitBtnExit;
    QLabel* LabelNodes;
    QListWidget* ListBoxNodes;
    QLabel* LabelTerminal;
    QListWidget* ListBoxTerminal;
    QTimer* TimerTerminal;
    QFrame* ShapeUser;
    QFrame* ShapeSystem;

    MainWindowLinks links_;
    bool shown_ = false;
    QWidget* button_column_ = nullptr; // the clipboard window keeps clear of it
    bool node_mouse_down_ = false;     // a mouse press on the node list is being handled
};

} // namespace selvane::ui
