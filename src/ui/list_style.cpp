#include "ui/list_style.h"

namespace selvane::ui {

QFont list_font() {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

} // namespace selvane::ui
