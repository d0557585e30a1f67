/*
 * Replaces the C library's open for this test program so that tests can act at the moment a given
 * file is opened, or make a create in a folder fail. Each call first checks an armed
 * BeforeNextOpen and runs its act, then checks an armed RefuseNextCreate, which runs its act and
 * fails the call with EACCES. Otherwise the call passes path, flags and mode on to the next open
 * that dlsym finds. Both seams share one mutex, and each has an atomic armed flag that is read
 * without the lock as a fast path. Each seam disarms itself at its first match, so it fires at
 * most once per arming.
 */
#include "CreateSeam.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

std::mutex gMutex;
std::atomic<bool> gArmed{false};
bool gDone = false;         // guarded by gMutex
std::string gFolder;        // guarded by gMutex, with its "/" at the end
std::function<void()> gAct; // guarded by gMutex

std::atomic<bool> gOpenArmed{false};
bool gOpenDone = false;          // guarded by gMutex
std::string gOpenPath;           // guarded by gMutex
std::function<void()> gOpenAct;  // guarded by gMutex

// The act to run before this open, when it is the one awaited; disarms.
bool TakeOpen(const char* path, std::function<void()>& act) {
    // Unlocked fast path so unarmed opens never take the mutex; the flag is read again under the
    // lock because a destructor on another thread may disarm in between.
    if (!gOpenArmed.load()) return false;
    std::lock_guard lock(gMutex);
    if (!gOpenArmed.load() || gOpenPath != path) return false;
    gOpenArmed = false;
    gOpenDone = true;
    // The act is moved out and run by the caller after this lock is released, so an act may itself
    // open files or arm a seam without deadlocking on gMutex.
    act = std::move(gOpenAct);
    return true;
}

// Whether this create is the one to refuse; disarms the seam when it is.
bool TakeCreate(const char* path, int flags, std::function<void()>& act) {
    // Only exclusive creates count: both O_CREAT and O_EXCL must be set, so a plain O_CREAT or an
    // O_EXCL alone passes through.
    if (!gArmed.load() || (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL)) return false;
    std::lock_guard lock(gMutex);
    const std::string_view name(path);
    // Matches only a file directly in the folder: with gFolder "/t/", "/t/a.tmp" matches but
    // "/t/sub/a.tmp" has a '/' after the prefix and does not.
    if (!gArmed.load() || !name.starts_with(gFolder) || name.find('/', gFolder.size()) != std::string_view::npos)
        return false;
    gArmed = false;
    gDone = true;
    act = std::move(gAct);
    return true;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    // Looked up once; without a next open nothing can be opened at all, so the process aborts.
    static const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    if (!next) std::abort();
    mode_t mode = 0;
    // The variadic mode argument is present only for O_CREAT or O_TMPFILE; O_TMPFILE is compared
    // whole because it shares bits with O_DIRECTORY.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    std::function<void()> act;
    // Both seams may match one call; the before-open act then runs first, and the refusal still
    // follows.
    if (TakeOpen(path, act) && act) act();
    if (TakeCreate(path, flags, act)) {
        if (act) act();
        errno = EACCES;
        return -1;
    }
    return next(path, flags, mode);
}

namespace CreateSeam {

RefuseNextCreate::RefuseNextCreate(std::string folder, std::function<void()> act) {
    std::lock_guard lock(gMutex);
    // Ensures the trailing '/' the prefix match relies on: "/t" becomes "/t/", and an empty folder
    // becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    gFolder = std::move(folder);
    gAct = std::move(act);
    gDone = false;
    gArmed = true;
}

// Disarms and drops the act but leaves gDone, so Done still answers after the seam ends.
RefuseNextCreate::~RefuseNextCreate() {
    std::lock_guard lock(gMutex);
    gArmed = false;
    gAct = nullptr;
}

bool RefuseNextCreate::Done() const {
    std::lock_guard lock(gMutex);
    return gDone;
}

BeforeNextOpen::BeforeNextOpen(std::string path, std::function<void()> act) {
    std::lock_guard lock(gMutex);
    gOpenPath = std::move(path);
    gOpenAct = std::move(act);
    gOpenDone = false;
    gOpenArmed = true;
}

BeforeNextOpen::~BeforeNextOpen() {
    std::lock_guard lock(gMutex);
    gOpenArmed = false;
    gOpenAct = nullptr;
}

bool BeforeNextOpen::Done() const {
    std::lock_guard lock(gMutex);
    return gOpenDone;
}

} // namespace CreateSeam
