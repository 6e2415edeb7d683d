#pragma once

// Acts on a modal window once it shows, from inside its own event loop: the
// screenshot tool and the tests press the buttons of dialogs that block the
// code which opened them.

#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace selvane::ui {

// Half a minute of real time: far more than any window needs to show, even
// under a sanitizer on a busy machine.
constexpr std::chrono::milliseconds SHOW_DEADLINE{30000};

// Ends the program with a message naming the window that never showed, so a
// script or test waiting for it fails instead of hanging.
void window_never_shown(const QString& name);

// Runs action on the visible top-level window named name as soon as it
// shows (after its show handlers ran). Call before the action that opens it.
// When it has not shown by the deadline, gives up and calls on_timeout.
void when_shown(const QString& name, std::function<void(QWidget*)> action,
                std::chrono::milliseconds deadline = SHOW_DEADLINE,
                std::function<void(const QString&)> on_timeout = window_never_shown);

// The visible top-level window named name, or null.
QWidget* shown_window(const QString& name);

} // namespace selvane::ui
