#pragma once

// One way to install the program's replaceable handlers (clock, report sink,
// sound sink, driver, dialogs, ...): each has a set function taking a pointer,
// nullptr meaning its default. A ScopedHandler installs one for as long as it
// lives and then puts back what was there before (the default unless told),
// also when a test ends early on a failed assertion.

namespace selvane {

template <class T> class ScopedHandler {
  public:
    using Setter = void (*)(T*);

    ScopedHandler(Setter set, T* handler, T* restore = nullptr) : set_(set), restore_(restore) {
        set_(handler);
    }
    ~ScopedHandler() { set_(restore_); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

  private:
    Setter set_;
    T* restore_;
};

} // namespace selvane
