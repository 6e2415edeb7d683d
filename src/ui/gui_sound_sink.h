#pragma once

#include "diag/sound.h"

namespace selvane::ui {

// The desktop's beep. A sound asked for on the worker thread is played by
// the interface thread, which owns the display connection.
class GuiSoundSink final : public SoundSink {
  public:
    void play(SysSound sound) override;
};

} // namespace selvane::ui
