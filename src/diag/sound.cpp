#include "diag/sound.h"

#include <atomic>

namespace selvane {

namespace {
QuietSoundSink quiet_sink;
std::atomic<SoundSink*> current_sink{&quiet_sink};
} // namespace

void set_sound_sink(SoundSink* sink) {
    current_sink.store(sink ? sink : &quiet_sink);
}

void sys_beep(SysSound sound) {
    current_sink.load()->play(sound);
}

} // namespace selvane
