#include "ui/gui_sound_sink.h"

#include <QApplication>

namespace selvane::ui {

// The desktop offers one beep for every kind of system sound.
void GuiSoundSink::play(SysSound) {
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::AutoConnection);
}

} // namespace selvane::ui
