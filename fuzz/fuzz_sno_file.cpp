// Any bytes as a serial-number file, read as the program reads it: through
// the file, opened and locked as "Auto SNO" and the Transfer do. Some number
// is read (a signed one too: "Auto SNO" refuses what is no address), and a
// line appended after it, on a line of its own, is the one read next.
#include "operator/sno_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where there is a file system for it: each append is synced.
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/selvane-fuzz-sno-" +
        std::to_string(getpid()) + ".txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    selvane::SnoFile file;
    if (file.open(path, true) != selvane::SnoOpen::Ok) std::abort();
    file.last_address();
    if (file.append(selvane::sno_line(0x00AB, "13.12.2026 06:40:00", "1024")) !=
        selvane::SnoWrite::Ok)
        std::abort();
    if (file.last_address() != 0x00AB) std::abort();
    file.close();
    std::remove(path.c_str());
    return 0;
}
