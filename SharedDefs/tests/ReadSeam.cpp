/*
 * Intercepts the C library's read and pread for this test program, so that a test can run an
 * action on the reading thread right after a read of one watched file returns. Each hook calls the
 * next definition found by the dynamic linker, then hands the descriptor and result to AfterRead.
 * AfterNextRead arms the shared state under gMutex: the watched file's device and inode, the
 * action, and the armed and done flags. One watch is held at a time, because a second
 * AfterNextRead replaces the state of the first.
 */
#include "ReadSeam.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex gMutex;
// Atomic so that each read can skip the check cheaply without taking the lock; it is checked again
// under the lock before anything is claimed.
std::atomic<bool> gArmed{false};
bool gDone = false;            // guarded by gMutex
struct stat gFile{};           // guarded by gMutex
std::function<void()> gAct;    // guarded by gMutex

// The definition this program's own one stands in front of.
template <typename Fn>
Fn Next(const char* name) {
    // RTLD_NEXT yields the definition after this one in lookup order; without it, calling read
    // here would call this hook again without end.
    auto* fn = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
    if (!fn) ::abort();
    return fn;
}

void AfterRead(int fd, ssize_t got) {
    // An end-of-file read (got 0) still counts as a read of the file; a failed read does not.
    if (got < 0 || !gArmed.load()) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return;
    std::function<void()> act;
    {
        std::lock_guard lock(gMutex);
        // Matching device and inode, not path, means a read through any name or descriptor of that
        // file triggers the action. Disarming under the lock lets only one thread claim the
        // action.
        if (!gArmed.load() || st.st_dev != gFile.st_dev || st.st_ino != gFile.st_ino) return;
        gArmed = false;
        gDone = true;
        act = std::move(gAct);
    }
    const int err = errno;
    // Runs outside the lock, so the action may call Done or end the watch without deadlocking, and
    // any read it makes finds the watch already disarmed.
    act();
    errno = err;
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
    // The static is initialised once, on the first call, and then reused.
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t got = next(fd, buf, count);
    AfterRead(fd, got);
    return got;
}

extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    const ssize_t got = next(fd, buf, count, offset);
    AfterRead(fd, got);
    return got;
}

namespace ReadSeam {

AfterNextRead::AfterNextRead(const std::string& path, std::function<void()> act) {
    std::lock_guard lock(gMutex);
    // The file's identity is fixed here: a different file put at the same path later is not
    // watched.
    if (::stat(path.c_str(), &gFile) != 0) throw std::runtime_error("no file to watch at " + path);
    gAct = std::move(act);
    gDone = false;
    gArmed = true;
}

AfterNextRead::~AfterNextRead() {
    std::lock_guard lock(gMutex);
    gArmed = false;
    gAct = nullptr;
}

bool AfterNextRead::Done() const {
    std::lock_guard lock(gMutex);
    return gDone;
}

} // namespace ReadSeam
