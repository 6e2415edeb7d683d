// The main window's buttons and list clicks.

#include "diag/report.h"
#include "diag/sound.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/complete_node_data.h"
#include "operator/measure_nodes.h"
#include "operator/sys_params_transfer.h"
#include "ui/adr_type_form.h"
#include "ui/coeff_form.h"
#include "ui/main_form.h"
#include "ui/operator_dialogs.h"
#include "ui/param_form.h"
#include "ui/progress_form.h"
#include "ui/setup_form.h"
#include "ui/tarn_clipboard.h"
#include "ui/timer_form.h"
#include "ui/window_placement.h"

#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace selvane::ui {

namespace {

constexpr int CLIP_LINE_MAX = 190;

// The selected node, whose type an action needs.
NodeRecord& selected_known_node() {
    NodeRecord& n = bk_selected();
    const int typ = n.typ;
    // clang-format off
    ERR_ASSERT(typ>=0);
    // clang-format on
    return n;
}

// Repeats a transfer until it succeeds or the operator gives up; giving up
// marks the node's user data and coefficients as unread.
void transfer_with_retry(QWidget* owner, const std::function<bool()>& transfer) {
    while (!transfer()) {
        Answer a = operator_dialogs().ask(owner, QuestionKind::Error, Buttons::CancelRetry,
                                          "Transfer failed!");
        if (a != Answer::Retry) {
            NodeRecord& n = bk_selected();
            n.user_rd_flag = 0;
            n.coeff_rd_flag = 0;
            return;
        }
    }
}

} // namespace

JobRunner& TMain::jobs() {
    return *links_.progress;
}

int TMain::run_on_selected(int cmd) {
    return jobs().run_job(cmd, bk_bustarn.sel_index);
}

void TMain::data_completed() {
    ShowNodeList(2);
    set_level_by_selection();
}

int TMain::CompleteNodeData(int what, int index) {
    return selvane::CompleteNodeData(jobs(), what, index);
}

int TMain::MeasureNodes(int index) {
    return selvane::MeasureNodes(jobs(), index);
}

void TMain::ButtonScanClick() {
    measured_flag = 0;
    SetButtonLevel(0);
    if (jobs().run_job(BK_CMD_SCAN, BK_ALL_NODES) == BK_RC_OK) {
        SetButtonLevel(2);
        ShowNodeList(1);
    } else {
        SetButtonLevel(1);
        ShowNodeList(0);
    }
}

// The scan and the completion are one operation: one Cancel ends both.
// Closing the question (Escape) means neither.
void TMain::BitBtnScanAllClick() {
    measured_flag = 0;
    bool rescan = bk_bustarn.anz_knoten == 0;
    if (!rescan) {
        const Answer a = operator_dialogs().ask(this, QuestionKind::Confirmation, Buttons::NoOk,
                                                "OK to full Rescan or only complete data?");
        if (a == Answer::Closed) return;
        rescan = a == Answer::Ok;
    }
    JobOperation scan_all(jobs(), rescan ? 2 : 1);
    if (rescan) ButtonScanClick();
    // After a skipped scan this is the result of the last job of any kind.
    if (links_.progress->result == BK_RC_OK)
        CompleteNodeData(COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, -1);
}

void TMain::ListBoxNodesClick() {
    const int sel = ListBoxNodes->currentRow();
    // clang-format off
    ERR_ASSERT(sel>=0 && sel<bk_bustarn.anz_knoten);
    // clang-format on
    bk_bustarn.sel_index = sel;
    if (bk_bustarn.knoten[sel].typ == -1) {
        links_.progress->RunWithoutDialog(BK_CMD_READ_TYPE, sel);
        ShowNodeList(2);
    } else {
        copy_line(ListBoxNodes->item(sel)->text());
    }
    set_level_by_selection();
}

void TMain::ListBoxTerminalClick(QListWidgetItem* item) {
    const int sel = ListBoxTerminal->row(item);
    // clang-format off
    ERR_ASSERT(sel>=0);
    // clang-format on
    copy_line(item->text());
}

void TMain::copy_line(const QString& text) {
    QString line = text.left(CLIP_LINE_MAX);
    if (line.isEmpty()) return;
    if (!clip_shown) {
        clip_shown = true;
        if (!links_.clipboard->placed) place_clipboard(links_.clipboard, this, button_column_);
        links_.clipboard->show();
    }
    links_.clipboard->append_line(line);
    sys_beep(SysSound::Exclamation);
}

void TMain::BitBtnParClick() {
    NodeRecord& n = selected_known_node();
    if (n.user_rd_flag == 0 && run_on_selected(BK_CMD_READ_USER) != BK_RC_OK) return;
    ShowNodeList(2);
    links_.param->exec();
    if (!links_.param->transfer) return;
    transfer_with_retry(this, [this] { return run_on_selected(BK_CMD_WRITE_USER) == BK_RC_OK; });
    ShowNodeList(2);
}

void TMain::BitBtnSysParClick() {
    selected_known_node();
    links_.adr_type->exec();
    AdrTypeEdit& edit = links_.adr_type->edit;
    if (!edit.transfer) return;
    // The serial-number file stays locked until the node has its new address.
    transfer_with_retry(
        this, [&] { return transfer_sys_params(jobs(), [&] { edit.log_sno(); }) == BK_RC_OK; });
    edit.drop_sno();
    resort_nodes();
    {
        const QSignalBlocker quiet(ListBoxNodes); // selecting the moved line is not a click
        ListBoxNodes->setCurrentRow(bk_bustarn.sel_index);
    }
    ShowNodeList(2);
}

void TMain::BitBtnSystemClick() {
    NodeRecord& n = selected_known_node();
    if (n.coeff_rd_flag < 1 && run_on_selected(BK_CMD_READ_COEFF) != BK_RC_OK) return;
    links_.coeff->exec();
    if (!links_.coeff->transfer()) return;
    transfer_with_retry(this, [this] { return run_on_selected(BK_CMD_WRITE_COEFF) == BK_RC_OK; });
}

void TMain::BitBtnMeasureSingleClick() {
    // clang-format off
    ERR_ASSERT(bk_bustarn.sel_index>=0);
    // clang-format on
    MeasureNodes(bk_bustarn.sel_index);
    ShowNodeList(2);
}

void TMain::BitBtnMeasureAllClick() {
    MeasureNodes(-1);
    ShowNodeList(2);
}

void TMain::BitBtnTimeClick() {
    if (CompleteNodeData(COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, -1) == BK_RC_OK)
        links_.logger->exec();
}

void TMain::BitBtnTestParClick() {
    jobs().run_job(BK_CMD_IF_TEST, BK_ALL_NODES);
}

void TMain::CheckBoxSystemClick() {
    const bool on = CheckBoxSystem->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(BitBtnSysPar), static_cast<QWidget*>(BitBtnSystem),
                       static_cast<QWidget*>(BitBtnTestPar), static_cast<QWidget*>(BitBtnSetup),
                       static_cast<QWidget*>(ShapeSystem)})
        w->setVisible(on);
}

void TMain::BitBtnSetupClick() {
    links_.setup->exec();
}

void TMain::ButtonExitClick() {
    close();
}

} // namespace selvane::ui
