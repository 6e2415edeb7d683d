#pragma once

// The look shared by the program's text lists: a monospace font with 13 px lines.

#include <QFont>

namespace selvane::ui {

QFont list_font();

} // namespace selvane::ui
