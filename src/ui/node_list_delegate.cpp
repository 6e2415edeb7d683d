#include "ui/node_list_delegate.h"

#include <QApplication>
#include <QPainter>

namespace selvane::ui {

void NodeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QVariantList spans = index.data(ERROR_SPANS_ROLE).toList();
    if (spans.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear(); // the background and the selection only
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    area.adjust(margin, 0, -margin, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor normal = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor error = selected ? QColor(255, 170, 170) : QColor(200, 0, 0);
    const QFontMetrics metrics(opt.font);

    painter->save();
    painter->setFont(opt.font);
    int x = area.left();
    const auto draw = [&](qsizetype from, qsizetype to, const QColor& colour) {
        if (to <= from) return;
        const QString part = text.mid(from, to - from);
        const int width = metrics.horizontalAdvance(part);
        painter->setPen(colour);
        painter->drawText(QRect(x, area.top(), width + 1, area.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
        x += width;
    };
    qsizetype at = 0;
    for (const QVariant& v : spans) {
        const QPoint span = v.toPoint();
        draw(at, span.x(), normal);
        draw(span.x(), span.x() + span.y(), error);
        at = span.x() + span.y();
    }
    draw(at, text.size(), normal);
    painter->restore();
}

} // namespace selvane::ui
