#include "ui/main_form.h"

#include "diag/term.h"
#include "engine/node_table.h"
#include "operator/bus_identity.h"
#include "operator/button_levels.h"
#include "operator/mode_switch.h"
#include "operator/node_line.h"
#include "operator/settings.h"
#include "ui/list_style.h"
#include "ui/node_list_delegate.h"
#include "ui/progress_form.h"
#include "ui/text_codec.h"
#include "ui/ui_timing.h"
#include "ui/window_placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace selvane::ui {

namespace {

constexpr const char* TERMINAL_HINT =
    "Click on any line (in 'Nodes' / 'Terminal') to add to Clipboard..";
constexpr int TERMINAL_MAX_LINES = 60;

QPushButton* make_button(QWidget* parent, const char* name, const char* caption,
                         QStyle::StandardPixmap picture) {
    auto* b = new QPushButton(parent->style()->standardIcon(picture), caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumHeight(30);
    return b;
}

// A grey rectangle behind a group of buttons.
QFrame* make_shape(QWidget* parent, const char* name) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setStyleSheet(QString("QFrame#%1 { background-color: #c0c0c0; border: 1px solid "
                                 "#909090; }")
                             .arg(name));
    auto* layout = new QVBoxLayout(shape);
    layout->setContentsMargins(6, 6, 6, 6);
    return shape;
}

// The button column in a scroll area that shows a scroll bar only where the
// column is taller than the room it gets.
QScrollArea* scrolling_column(QWidget* column) {
    auto* area = new QScrollArea(column->parentWidget());
    area->setObjectName("ButtonColumnScroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(column);
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    area->setFixedWidth(column->width() + bar);
    area->setMinimumHeight(0);
    return area;
}

QListWidget* make_list(QWidget* parent, const char* name, const char* colours) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFont(list_font());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setStyleSheet(QString("QListWidget { %1 }").arg(colours));
    return list;
}

} // namespace

constexpr const char* MAIN_CAPTION = "Selvane - V1.50";

TMain::TMain(const std::vector<std::string>& args) {
    setObjectName("Main");
    setWindowTitle(MAIN_CAPTION);
    build_controls();
    connect_handlers();

    term_count = 0;
    op_mode = 0;
    LabelMode->clear();
    ModeSwitch mode = parse_mode_switches(args);
    op_mode = mode.op_mode;
    LabelMode->setText(QString::fromStdString(mode.label));
    CheckBoxSystem->setVisible(system_mode_allowed(op_mode));

    SetButtonLevel(1);
    ShowNodeList(0);
    TimerTerminal->start();
}

void TMain::show_bus_id(const std::string& bus) {
    setWindowTitle(QString::fromStdString(bus_caption(MAIN_CAPTION, bus)));
}

TMain::~TMain() {
    FormClose();
}

void TMain::build_controls() {
    auto* layout = new QHBoxLayout(this);
    // Exit stays in view below the column, which scrolls where the screen
    // is too low for all of its buttons.
    button_column_ = scrolling_column(build_button_column());
    auto* left = new QVBoxLayout;
    left->addWidget(button_column_, 1);
    left->addWidget(BitBtnExit);
    layout->addLayout(left);
    layout->addWidget(build_lists(), 1);

    TimerTerminal = new QTimer(this);
    TimerTerminal->setObjectName("TimerTerminal");
    TimerTerminal->setInterval(ui_timing.terminal_ms);

    // Client area 815 by 582; the frame brings the minimum to 500 by 600
    // where the screen has room for it.
    resize(815, 582);
    if (QScreen* screen = this->screen()) {
        setMinimumSize(main_min_frame(screen->availableGeometry()) - frame_margins(this));
        move(screen->availableGeometry().center() - rect().center());
    }
}

QWidget* TMain::build_button_column() {
    auto* column = new QWidget(this);
    column->setFixedWidth(170);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);

    BitBtnScan = make_button(column, "BitBtnScan", "Scan fast...", QStyle::SP_BrowserReload);
    v->addWidget(BitBtnScan);

    ShapeUser = make_shape(column, "ShapeUser");
    BitBtnScanAll =
        make_button(ShapeUser, "BitBtnScanAll", "Scan all...", QStyle::SP_FileDialogContentsView);
    BitBtnPar =
        make_button(ShapeUser, "BitBtnPar", "User Param...", QStyle::SP_FileDialogDetailedView);
    BitBtnMeasureSingle =
        make_button(ShapeUser, "BitBtnMeasureSingle", "Measure sel. ...", QStyle::SP_MediaPlay);
    BitBtnMeasureAll =
        make_button(ShapeUser, "BitBtnMeasureAll", "Measure all ...", QStyle::SP_MediaSeekForward);
    BitBtnTime = make_button(ShapeUser, "BitBtnTime", "Log data...", QStyle::SP_FileDialogListView);
    for (QPushButton* b :
         {BitBtnScanAll, BitBtnPar, BitBtnMeasureSingle, BitBtnMeasureAll, BitBtnTime})
        ShapeUser->layout()->addWidget(b);
    v->addWidget(ShapeUser);

    CheckBoxSystem = new QCheckBox("System Mode", column);
    CheckBoxSystem->setObjectName("CheckBoxSystem");
    CheckBoxSystem->hide();
    v->addWidget(CheckBoxSystem);

    ShapeSystem = make_shape(column, "ShapeSystem");
    BitBtnSysPar =
        make_button(ShapeSystem, "BitBtnSysPar", "System Param....", QStyle::SP_ComputerIcon);
    BitBtnSystem =
        make_button(ShapeSystem, "BitBtnSystem", "Coefficients...", QStyle::SP_DriveHDIcon);
    ShapeSystem->layout()->addWidget(BitBtnSysPar);
    ShapeSystem->layout()->addWidget(BitBtnSystem);
    v->addWidget(ShapeSystem);
    BitBtnTestPar =
        make_button(column, "BitBtnTestPar", "Interface Test", QStyle::SP_DialogApplyButton);
    BitBtnSetup = make_button(column, "BitBtnSetup", "Setup", QStyle::SP_FileDialogInfoView);
    v->addWidget(BitBtnTestPar);
    v->addWidget(BitBtnSetup);
    for (QWidget* w : {static_cast<QWidget*>(ShapeSystem), static_cast<QWidget*>(BitBtnSysPar),
                       static_cast<QWidget*>(BitBtnSystem), static_cast<QWidget*>(BitBtnTestPar),
                       static_cast<QWidget*>(BitBtnSetup)})
        w->hide();
    BitBtnSysPar->setEnabled(false);
    BitBtnSystem->setEnabled(false);

    LabelMode = new QLabel(column);
    LabelMode->setObjectName("LabelMode");
    LabelMode->setAlignment(Qt::AlignCenter);
    QFont bold = LabelMode->font();
    bold.setBold(true);
    LabelMode->setFont(bold);
    v->addWidget(LabelMode);
    v->addStretch(1);

    BitBtnExit = make_button(this, "BitBtnExit", "Exit", QStyle::SP_DialogCloseButton);
    BitBtnExit->setDefault(true);
    BitBtnExit->setFixedWidth(column->width());
    return column;
}

QWidget* TMain::build_lists() {
    auto* right = new QWidget(this);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    LabelNodes = new QLabel("Nodes:", right);
    LabelNodes->setObjectName("LabelNodes");
    ListBoxNodes = make_list(right, "ListBoxNodes", "background-color: #c0dcc0; color: black;");
    // Node lines differ in length: with uniform sizes the first line would set
    // the scroll range and longer ones would be cut off.
    ListBoxNodes->setUniformItemSizes(false);
    ListBoxNodes->setItemDelegate(new NodeListDelegate(ListBoxNodes));
    LabelTerminal = new QLabel("Terminal", right);
    LabelTerminal->setObjectName("LabelTerminal");
    ListBoxTerminal =
        make_list(right, "ListBoxTerminal", "background-color: #202020; color: white;");
    ListBoxTerminal->setFocusPolicy(Qt::NoFocus);
    ListBoxTerminal->addItem(TERMINAL_HINT);
    v->addWidget(LabelNodes);
    v->addWidget(ListBoxNodes, 3);
    v->addWidget(LabelTerminal);
    v->addWidget(ListBoxTerminal, 2);
    return right;
}

void TMain::connect_handlers() {
    connect(TimerTerminal, &QTimer::timeout, this, &TMain::TimerTerminalTimer);
    connect(BitBtnScan, &QPushButton::clicked, this, &TMain::ButtonScanClick);
    connect(BitBtnScanAll, &QPushButton::clicked, this, &TMain::BitBtnScanAllClick);
    connect(BitBtnPar, &QPushButton::clicked, this, &TMain::BitBtnParClick);
    connect(BitBtnSysPar, &QPushButton::clicked, this, &TMain::BitBtnSysParClick);
    connect(BitBtnSystem, &QPushButton::clicked, this, &TMain::BitBtnSystemClick);
    connect(BitBtnMeasureSingle, &QPushButton::clicked, this, &TMain::BitBtnMeasureSingleClick);
    connect(BitBtnMeasureAll, &QPushButton::clicked, this, &TMain::BitBtnMeasureAllClick);
    connect(BitBtnTime, &QPushButton::clicked, this, &TMain::BitBtnTimeClick);
    connect(BitBtnTestPar, &QPushButton::clicked, this, &TMain::BitBtnTestParClick);
    connect(CheckBoxSystem, &QCheckBox::clicked, this, &TMain::CheckBoxSystemClick);
    connect(BitBtnSetup, &QPushButton::clicked, this, &TMain::BitBtnSetupClick);
    connect(BitBtnExit, &QPushButton::clicked, this, &TMain::ButtonExitClick);
    connect(ListBoxTerminal, &QListWidget::itemClicked, this, &TMain::ListBoxTerminalClick);
    // A click handles the clicked line even when it was selected already; a
    // selection moved by the keyboard is handled as a click too.
    connect(ListBoxNodes, &QListWidget::itemClicked, this, [this] { ListBoxNodesClick(); });
    connect(ListBoxNodes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!node_mouse_down_ && row >= 0) ListBoxNodesClick();
    });
    ListBoxNodes->viewport()->installEventFilter(this);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBoxNodes->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) node_mouse_down_ = true;
        if (event->type() == QEvent::MouseButtonRelease) node_mouse_down_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

void TMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        fit_to_screen();
        FormShow();
    }
}

// The frame is known only once the window shows: the outer size must not go
// below its minimum whatever the window system's borders, and a screen
// smaller than the window (or scaled up) must not hide the title bar.
void TMain::fit_to_screen() {
    QScreen* screen = this->screen();
    if (!screen) return;
    const QSize min = main_min_frame(screen->availableGeometry());
    setMinimumSize(min - frame_margins(this));
    keep_on_screen(this, min);
}

void TMain::FormShow() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    load_settings(default_file_dir(program_dir(), documents.toStdString()), config_ini_path());
}

// The window system may close the window while a job runs (the progress
// dialog blocks only the window's own controls); the program then waits
// for the job's end, so the engine stops while it is idle.
void TMain::closeEvent(QCloseEvent* event) {
    if (links_.progress && links_.progress->job_running()) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
    emit closed();
}

void TMain::FormClose() {
    TimerTerminal->stop();
}

void TMain::SetButtonLevel(int level) {
    const ButtonEnabling on = button_enabling(level, op_mode);
    BitBtnScan->setEnabled(on.scan);
    BitBtnScanAll->setEnabled(on.scan);
    BitBtnMeasureAll->setEnabled(on.all_nodes);
    BitBtnTime->setEnabled(on.all_nodes);
    BitBtnPar->setEnabled(on.node);
    BitBtnMeasureSingle->setEnabled(on.node);
    BitBtnSystem->setEnabled(on.system_node);
    BitBtnSysPar->setEnabled(on.system_node);
}

void TMain::set_level_by_selection() {
    SetButtonLevel(level_for_selection());
}

void TMain::ShowNodeList(int how) {
    const QSignalBlocker quiet(ListBoxNodes); // redrawing is not a click
    const int n = bk_bustarn.anz_knoten;
    if (how == 2 && ListBoxNodes->count() != n) how = 1; // never reached by the operator
    if (how != 2) ListBoxNodes->clear();
    for (int i = 0; i < n && how != 0; ++i) {
        const NodeListLine line = node_list_entry(bk_bustarn.knoten[i]);
        QVariantList errors;
        for (const TextSpan& span : line.errors)
            errors.append(QPoint(static_cast<int>(span.begin), static_cast<int>(span.length)));
        if (how == 1) ListBoxNodes->addItem(QString());
        QListWidgetItem* item = ListBoxNodes->item(i);
        item->setText(from_cp1252(line.text));
        item->setData(ERROR_SPANS_ROLE, errors);
    }
}

void TMain::AddTerminalLine(const QString& text) {
    if (term_count == TERMINAL_MAX_LINES)
        delete ListBoxTerminal->takeItem(0);
    else
        ++term_count;
    ListBoxTerminal->addItem(text);
    ListBoxTerminal->scrollToItem(ListBoxTerminal->item(term_count - 1),
                                  QAbstractItemView::PositionAtTop);
}

void TMain::TimerTerminalTimer() {
    char line[TERM_LINE_MAX + 1];
    while (term_getline(line, TERM_LINE_MAX) > 0) AddTerminalLine(from_cp1252(line));
}

} // namespace selvane::ui
