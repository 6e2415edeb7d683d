#pragma once

// Every control carries its component name as its object name, so tests and
// the screenshot tool find it by that name.

#include <QObject>

namespace selvane::ui {

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace selvane::ui
