// Opens of the emulated chips' device files that a test refuses fail with
// EACCES, as the kernel answers an account without permission. The test
// program's own open() comes first in symbol lookup, before umockdev's
// preload library, to which every other open is handed on.

#include "emulated_ftdi_chip.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t mode_arg(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

using OpenFn = int (*)(const char*, int, ...);
using Open2Fn = int (*)(const char*, int);

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_arg(flags, args);
    va_end(args);
    if (selvane::test::device_file_refused(path)) {
        errno = EACCES;
        return -1;
    }
    static OpenFn real = next<OpenFn>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_arg(flags, args);
    va_end(args);
    if (selvane::test::device_file_refused(path)) {
        errno = EACCES;
        return -1;
    }
    static OpenFn real = next<OpenFn>("open64");
    return real(path, flags, mode);
}

// What fortified callers (libusb among them) use for open without a mode.
int __open_2(const char* path, int flags) {
    if (selvane::test::device_file_refused(path)) {
        errno = EACCES;
        return -1;
    }
    static Open2Fn real = next<Open2Fn>("__open_2");
    return real(path, flags);
}

} // extern "C"
