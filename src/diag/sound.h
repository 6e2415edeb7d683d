#pragma once

// System sounds. The GUI plays them, the command-line tool stays quiet, tests record.

#include <cstdint>

namespace selvane {

enum class SysSound : uint32_t {
    Default = 0xFFFFFFFF, // the simple default beep
    Ok = 0x00,
    Hand = 0x10, // error
    Exclamation = 0x30,
    Asterisk = 0x40, // information
};

class SoundSink {
  public:
    virtual ~SoundSink() = default;
    virtual void play(SysSound sound) = 0;
};

class QuietSoundSink final : public SoundSink {
  public:
    void play(SysSound) override {}
};

// Installs a sink (nullptr restores the quiet one); the caller keeps ownership.
void set_sound_sink(SoundSink* sink);
void sys_beep(SysSound sound);

} // namespace selvane
