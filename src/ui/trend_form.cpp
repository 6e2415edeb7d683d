#include "ui/trend_form.h"

#include "diag/report.h"
#include "operator/settings.h"
#include "operator/trend_export.h"
#include "ui/named.h"
#include "ui/operator_dialogs.h"
#include "ui/trend_plot.h"
#include "ui/window_placement.h"

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace selvane::ui {

namespace {

QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

// Pixels per time tick label, about.
constexpr int PIXELS_PER_TIME_TICK = 80;

} // namespace

TTrendForm::TTrendForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("TrendForm");
    setWindowTitle("Logger Trend");
    LabelTrend = named(new QLabel("Readings of the last", this), "LabelTrend");
    EditHours = named(new QLineEdit(this), "EditHours");
    EditHours->setMaxLength(5);
    EditHours->setMaximumWidth(50);
    EditHours->setText(QString::number(history_.window().count() / 3600));
    LabelHours = named(new QLabel("h", this), "LabelHours");
    LabelRange = named(new QLabel(this), "LabelRange");
    ButtonFollow = make_button(this, "ButtonFollow", "Follow");
    ButtonFollow->setCheckable(true);
    ButtonFollow->setChecked(true);
    ButtonFollow->setToolTip("Follow the logger (a double click on a plot does the same)");
    ButtonSavePng = make_button(this, "ButtonSavePng", "Save PNG...");
    ButtonSaveCsv = make_button(this, "ButtonSaveCsv", "Save CSV...");
    ButtonClose = make_button(this, "ButtonClose", "Close");
    LabelStatus = named(new QLabel(this), "LabelStatus");
    // A long status line must not widen the window past a small screen and
    // push its buttons off it; what it cuts off shows as the tooltip.
    LabelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    plot_area_ = named(new QWidget, "PlotArea");
    plot_column_ = new QVBoxLayout(plot_area_);
    plot_column_->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(plot_area_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { draw_plots(false); });

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(LabelTrend);
    top->addWidget(EditHours);
    top->addWidget(LabelHours);
    top->addSpacing(12);
    top->addWidget(LabelRange, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelStatus, 1);
    for (QPushButton* b : {ButtonFollow, ButtonSavePng, ButtonSaveCsv, ButtonClose})
        bottom->addWidget(b);
    layout->addLayout(top);
    layout->addWidget(scroll_, 1);
    layout->addLayout(bottom);
    resize(980, 760);

    connect(EditHours, &QLineEdit::editingFinished, this, &TTrendForm::EditHoursDone);
    connect(ButtonFollow, &QPushButton::clicked, this, &TTrendForm::ButtonFollowClick);
    connect(ButtonSavePng, &QPushButton::clicked, this, &TTrendForm::ButtonSavePngClick);
    connect(ButtonSaveCsv, &QPushButton::clicked, this, &TTrendForm::ButtonSaveCsvClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
}

// The children go after this object's own members: nothing of theirs may
// call back into it meanwhile (a chart lays out as it goes, a field loses
// its focus).
TTrendForm::~TTrendForm() {
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void TTrendForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!placed) place_first_time();
    redraw(); // cycles logged while the window was closed
}

// Unless it comes back where the operator left it, the window stands
// beside the logger, where it covers neither the logger nor, where the
// screen has room, the main window's buttons.
void TTrendForm::place_first_time() {
    placed = true;
    const QScreen* s = screen();
    if (!s) return;
    const QSize margins = frame_margins(this);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect frame =
        trend_frame(QSize(1000, 900) + margins, owner ? owner->frameGeometry() : QRect(),
                    s->availableGeometry());
    resize(frame.size() - margins);
    move(frame.topLeft());
}

void TTrendForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The number of ticks follows the width.
    for (TTrendPlot* plot : plots_) plot->dirty = true;
    QTimer::singleShot(0, this, [this] { draw_plots(false); });
}

void TTrendForm::add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings) {
    history_.add_cycle(time_ms, readings);
    if (!origin_ms_) origin_ms_ = time_ms;
    if (isVisible()) redraw();
}

void TTrendForm::add_gap() {
    history_.add_gap();
    if (isVisible()) redraw();
}

void TTrendForm::show_status(const QString& text) {
    LabelStatus->setText(text);
    LabelStatus->setToolTip(text);
}

TrendTimeRange TTrendForm::live_range() const {
    return trend_live_range(history_.time_ms(0), history_.time_ms(history_.cycles() - 1),
                            history_.window());
}

TrendTimeRange TTrendForm::shown_range() const {
    if (history_.cycles() == 0) return {0, 0};
    return view_.shown(live_range());
}

TTrendPlot* TTrendForm::plot(const TrendPlotKey& key) const {
    for (TTrendPlot* p : plots_)
        if (p->key() == key) return p;
    return nullptr;
}

std::vector<size_t> TTrendForm::shown_series() const {
    std::vector<size_t> out;
    for (const TTrendPlot* p : plots_) {
        const std::vector<size_t> shown = p->shown_series();
        out.insert(out.end(), shown.begin(), shown.end());
    }
    return out;
}

TTrendPlot* TTrendForm::add_plot(const TrendPlotKey& key) {
    auto* p = new TTrendPlot(key, history_, plot_area_);
    // In the fixed order of the plots.
    const auto at = std::find_if(plots_.begin(), plots_.end(), [&](const TTrendPlot* other) {
        return trend_plot_before(key, other->key());
    });
    const int index = static_cast<int>(at - plots_.begin());
    plots_.insert(at, p);
    plot_column_->insertWidget(index, p);
    connect(p, &TTrendPlot::hovered, this, &TTrendForm::hover);
    connect(p, &TTrendPlot::zoomed, this, &TTrendForm::zoom);
    connect(p, &TTrendPlot::panned, this, &TTrendForm::pan);
    connect(p, &TTrendPlot::reset, this, &TTrendForm::follow);
    connect(p, &TTrendPlot::shown_changed, this, [this] { draw_plots(false); });
    connect(p, &TTrendPlot::area_changed, this, &TTrendForm::align_plots);
    return p;
}

void TTrendForm::sync_plots() {
    for (const TrendGroup& group : history_.groups()) {
        TTrendPlot* p = plot(group.plot);
        if (!p) p = add_plot(group.plot);
        p->set_series(group.series);
    }
}

// With days of readings in many lines, drawing is what a cycle costs the
// interface thread: plots out of view wait until they are scrolled to.
void TTrendForm::redraw(bool everything) {
    if (history_.cycles() == 0) return;
    const size_t before = plots_.size();
    sync_plots();
    for (TTrendPlot* p : plots_) p->dirty = true;
    draw_plots(everything);
    // A new plot is laid out only after this: draw it once it is in view.
    if (plots_.size() != before && !everything)
        QTimer::singleShot(0, this, [this] { draw_plots(false); });
}

bool TTrendForm::in_view(const TTrendPlot* p) const {
    if (!p->isVisible()) return false;
    QWidget* viewport = scroll_->viewport();
    const QRect at(p->mapTo(viewport, QPoint(0, 0)), p->size());
    return at.intersects(viewport->rect());
}

void TTrendForm::draw_plots(bool everything) {
    if (history_.cycles() == 0 || plots_.empty()) return;
    const TrendTimeRange shown = shown_range();
    const int max_ticks = std::max(2, plots_.front()->plot_width() / PIXELS_PER_TIME_TICK);
    const std::vector<TrendTick> ticks = trend_time_ticks(shown, max_ticks);
    for (TTrendPlot* p : plots_)
        if (p->dirty && (everything || in_view(p))) p->draw(shown, *origin_ms_, ticks, MAX_POINTS);
    show_values();
    {
        const QSignalBlocker quiet(ButtonFollow);
        ButtonFollow->setChecked(view_.following());
    }
    LabelRange->setText(QString::fromStdString(trend_range_text(shown)));
}

void TTrendForm::align_plots() {
    double left = 0;
    for (const TTrendPlot* p : plots_) left = std::max(left, p->natural_left());
    for (TTrendPlot* p : plots_) p->set_extra_left(left - p->natural_left());
}

// The legends read the cycle under the pointer, else the newest.
void TTrendForm::show_values() {
    if (history_.cycles() == 0) return;
    const int64_t at = hover_ms_ ? *hover_ms_ : history_.time_ms(history_.cycles() - 1);
    const std::optional<size_t> cycle = history_.nearest_cycle(at);
    std::optional<int64_t> line;
    if (hover_ms_ && cycle) line = history_.time_ms(*cycle);
    for (TTrendPlot* p : plots_) {
        p->show_values(cycle);
        p->show_crosshair(line);
    }
}

void TTrendForm::hover(std::optional<int64_t> time_ms) {
    hover_ms_ = time_ms;
    show_values();
}

void TTrendForm::zoom(int64_t centre_ms, double factor) {
    if (history_.cycles() == 0) return;
    view_.zoom(live_range(), centre_ms, factor);
    redraw();
}

void TTrendForm::pan(int64_t delta_ms) {
    if (history_.cycles() == 0) return;
    view_.pan(live_range(), delta_ms);
    redraw();
}

void TTrendForm::follow() {
    view_.follow();
    redraw();
}

void TTrendForm::ButtonFollowClick(bool checked) {
    if (checked)
        follow();
    else
        pan(0);                                  // stays where it is
    ButtonFollow->setChecked(view_.following()); // with nothing to show yet, it follows
}

void TTrendForm::EditHoursDone() {
    if (reading_hours_) return; // the refusal's box took the focus
    reading_hours_ = true;
    const int now = static_cast<int>(history_.window().count() / 3600);
    const std::optional<int> hours = trend_hours(EditHours->text().toStdString());
    EditHours->setText(QString::number(hours.value_or(now)));
    if (hours && *hours != now) {
        history_.set_window(std::chrono::hours(*hours));
        redraw();
    }
    reading_hours_ = false;
}

QImage TTrendForm::picture() {
    redraw(true);
    // The charts lay out their new texts on posted events: take them first.
    QCoreApplication::sendPostedEvents();
    const QImage plots = plot_area_->grab().toImage();
    const QString title = QString::fromStdString(trend_picture_title(shown_range(), data_file_));
    QFont font = this->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    const int title_height = QFontMetrics(font).height() * 2;
    QImage out(plots.width(), plots.height() + title_height, QImage::Format_RGB32);
    out.setDevicePixelRatio(plots.devicePixelRatio());
    out.fill(Qt::white);
    QPainter paint(&out);
    paint.setFont(font);
    paint.drawText(
        QRect(0, 0, static_cast<int>(plots.width() / plots.devicePixelRatio()), title_height),
        Qt::AlignCenter, title);
    paint.drawImage(QPoint(0, title_height), plots);
    return out;
}

bool TTrendForm::save_png(const QString& path) {
    QImage image = picture();
    image.setText("Software", TREND_PNG_SOFTWARE);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        err_report(ERR_ERROR, "Can't write '%s'", path.toStdString().c_str());
        return false;
    }
    return write_trend_file(path.toStdString(), TrendFile::Picture,
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

bool TTrendForm::save_csv(const QString& path) {
    const auto lines = trend_csv(history_, shown_series(), shown_range(), op_settings.csv_sep);
    return write_trend_file(path.toStdString(), TrendFile::Values, trend_csv_text(lines));
}

// The file to save into, chosen starting from name in the working folder.
std::optional<QString> TTrendForm::choose_file(const char* name, const char* filters) {
    SaveFileRequest request;
    request.file = name;
    request.dir = ".";
    request.filters = filters;
    request.dir_must_exist = true;
    return operator_dialogs().save_file(this, request);
}

void TTrendForm::ButtonSavePngClick() {
    if (const auto chosen = choose_file("trend.png", "PNG (*.png)")) save_png(*chosen);
}

void TTrendForm::ButtonSaveCsvClick() {
    if (const auto chosen = choose_file("trend.csv", "CSV (*.csv)")) save_csv(*chosen);
}

} // namespace selvane::ui
