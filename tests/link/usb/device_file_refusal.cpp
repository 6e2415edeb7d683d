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

bool refuse(const char* path) {
    if (!selvane::test::device_file_refused(path)) return false;
    errno = EACCES;
    return true;
}

// open and open64 take their mode only with O_CREAT or O_TMPFILE.
int open_with_mode(OpenFn real, const char* path, int flags, va_list args) {
    mode_t mode = mode_arg(flags, args);
    if (refuse(path)) return -1;
    return real(path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static OpenFn real = next<OpenFn>("open");
    va_list args;
    va_start(args, flags);
    int fd = open_with_mode(real, path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    static OpenFn real = next<OpenFn>("open64");
    va_list args;
    va_start(args, flags);
    int fd = open_with_mode(real, path, flags, args);
    va_end(args);
    return fd;
}

// What fortified callers (libusb among them) use for open without a mode.
int __open_2(const char* path, int flags) {
    if (refuse(path)) return -1;
    static Open2Fn real = next<Open2Fn>("__open_2");
    return real(path, flags);
}

} // extern "C"
