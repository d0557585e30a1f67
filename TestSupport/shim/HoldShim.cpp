// Test tooling, never shipped: preloaded into the command-line program
// (LD_PRELOAD) so that a test can hold the run at a chosen moment, land a
// stop there and let it go on. With BURN_HOLD_FIFO naming a FIFO, the run
// holds once, reading one byte from it (the test's writer appears once the
// run has opened it):
// - BURN_HOLD_AFTER_READ naming a file: right after the program's first read
//   of that file's bytes (read(2) or pread(2) on the same inode); with
//   BURN_HOLD_READS_TO naming a file, each read of it from that first one on
//   appends there how many bytes it got, one line each;
// - BURN_HOLD_AT_HANDLERS set: right after the program has set its handler
//   of SIGHUP, the last of its stop signals, before anything else it does;
// - otherwise: as the command line calls its device command (do_main), after
//   its set-up, load included.
// Inert when BURN_HOLD_FIFO is unset.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "BurnCore/DoMain.h"

namespace {

std::atomic<bool> gHeld{false};

template <typename Fn>
Fn Next(const char* name) {
    auto* fn = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
    if (!fn) std::abort();
    return fn;
}

// Holds the run until the test writes a byte (or closes its end), once.
void HoldOnce() {
    const char* fifo = std::getenv("BURN_HOLD_FIFO");
    if (!fifo || gHeld.exchange(true)) return;
    const int err = errno;
    const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char byte = 0;
        while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(fd);
    }
    errno = err;
}

// Appends got, one line, to the file BURN_HOLD_READS_TO names.
void NoteRead(long long got) {
    const char* to = std::getenv("BURN_HOLD_READS_TO");
    if (!to) return;
    const int err = errno;
    const int fd = ::open(to, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string line = std::to_string(got) + "\n";
        [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
        ::close(fd);
    }
    errno = err;
}

void AfterRead(int fd, long long got) {
    if (got <= 0 || (gHeld.load() && !std::getenv("BURN_HOLD_READS_TO"))) return;
    const char* file = std::getenv("BURN_HOLD_AFTER_READ");
    struct stat want{}, have{};
    if (!file || ::stat(file, &want) != 0 || ::fstat(fd, &have) != 0) return;
    if (want.st_dev != have.st_dev || want.st_ino != have.st_ino) return;
    HoldOnce();
    NoteRead(got);
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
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

extern "C" int sigaction(int signal, const struct sigaction* act, struct sigaction* old) {
    static const auto next = Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
    const int ret = next(signal, act, old);
    if (ret == 0 && signal == SIGHUP && act && act->sa_handler != SIG_DFL && act->sa_handler != SIG_IGN &&
        std::getenv("BURN_HOLD_AT_HANDLERS"))
        HoldOnce();
    return ret;
}

namespace BurnCore {

int do_main(const std::string& cmd, SharedDefs::CmdArgs& cmdargs) {
    using Entry = int (*)(const std::string&, SharedDefs::CmdArgs&);
    // The program's own entry, under the name this definition has.
    static const Entry real = [] {
        Dl_info self{};
        if (::dladdr(reinterpret_cast<void*>(static_cast<Entry>(&do_main)), &self) == 0 || !self.dli_sname)
            std::abort();
        return Next<Entry>(self.dli_sname);
    }();
    if (!std::getenv("BURN_HOLD_AFTER_READ") && !std::getenv("BURN_HOLD_AT_HANDLERS")) HoldOnce();
    return real(cmd, cmdargs);
}

} // namespace BurnCore
