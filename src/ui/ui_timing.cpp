#include "ui/ui_timing.h"

namespace selvane::ui {

UiTiming ui_timing;

} // namespace selvane::ui
