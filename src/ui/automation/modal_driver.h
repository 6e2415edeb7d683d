#pragma once

// Acts on a modal window once it shows, from inside its own event loop: the
// screenshot tool and the tests press the buttons of dialogs that block the
// code which opened them.

#include <QString>

#include <functional>

class QWidget;

namespace selvane::ui {

// Runs action on the visible top-level window named name as soon as it
// shows (after its show handlers ran). Call before the action that opens it.
void when_shown(const QString& name, std::function<void(QWidget*)> action);

// The visible top-level window named name, or null.
QWidget* shown_window(const QString& name);

} // namespace selvane::ui
