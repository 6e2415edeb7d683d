#pragma once

// Draws the node list's lines with their error marks in red: a value the
// sensor could not measure and a node that stopped answering.

#include <QStyledItemDelegate>

namespace selvane::ui {

// The item data that holds a line's error marks: a list of QPoint(begin, length).
constexpr int ERROR_SPANS_ROLE = Qt::UserRole + 1;

class NodeListDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace selvane::ui
