#include "SharedDefs/LogOutputFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace SharedDefs {

namespace {

struct Known {
    dev_t dev;
    ino_t ino;
    int hold; // path-only descriptor of the file; -1 without /proc
};

// A leaf lock: nothing is logged or called out while it is held.
std::mutex gMu;
std::vector<Known> gKnown;

// A path-only descriptor of the file open at fd: a new open file
// description, so that no lock of the output's own stays with it.
int Hold(int fd) {
    return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_PATH | O_CLOEXEC);
}

// Forgets the files that no name reaches any more (a test's folder removed,
// an old log deleted); under gMu.
void ForgetUnnamed() {
    std::erase_if(gKnown, [](const Known& k) {
        struct stat st{};
        if (k.hold < 0 || ::fstat(k.hold, &st) != 0 || st.st_nlink > 0) return false;
        ::close(k.hold);
        return true;
    });
}

// Whether the file of st is listed; under gMu.
bool KnownLocked(const struct stat& st) {
    return std::any_of(gKnown.begin(), gKnown.end(),
                       [&](const Known& k) { return k.dev == st.st_dev && k.ino == st.st_ino; });
}

} // namespace

void NoteLogOutputFile(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> lk(gMu);
    ForgetUnnamed();
    if (KnownLocked(st)) return;
    gKnown.push_back({st.st_dev, st.st_ino, Hold(fd)});
}

bool IsLogOutputFile(const struct stat& st) {
    std::lock_guard<std::mutex> lk(gMu);
    return KnownLocked(st);
}

} // namespace SharedDefs
