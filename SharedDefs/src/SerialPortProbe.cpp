// Telling whether a port could be taken now, without disturbing a holder.
//
// Opening a Linux serial device raises DTR and RTS, even with O_NONBLOCK; a
// trial open of a port that a line holds could therefore reset its board in
// the middle of a burn. So a port held by this process is answered from the
// held-port registry, a port that another process of this tool holds is
// recognised by its flock in /proc/locks, and only a port that nobody here
// holds is opened (non-blocking, settings and modem lines untouched) and
// tested with TIOCEXCL and flock. That last open behaves like any open of a
// free port: the driver raises DTR and RTS and drops them again on close.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SerialPortInternal.h"

namespace SharedDefs {

namespace detail {

HeldPorts& HeldPorts::Instance() {
    static HeldPorts registry;
    return registry;
}

// True when /proc/locks lists a lock on the device node st describes. Its
// lines read "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF", the node given
// as hexadecimal major:minor of its file system and the decimal inode.
bool LockedByAnyProcess(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            unsigned devMajor = 0, devMinor = 0;
            unsigned long inode = 0;
            char tail = 0;
            if (std::sscanf(field.c_str(), "%x:%x:%lu%c", &devMajor, &devMinor, &inode, &tail) ==
                    3 &&
                devMajor == major(st.st_dev) && devMinor == minor(st.st_dev) &&
                inode == st.st_ino)
                return true;
        }
    }
    return false;
}

bool HeldAnywhere(const struct stat& st) {
    return HeldPorts::Instance().Contains(st.st_rdev) || LockedByAnyProcess(st);
}

void CheckPortTakeable(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) throw OpenRefused(name, errno);
    if (!S_ISCHR(st.st_mode)) throw NotATerminal(name);

    auto lock = HeldPorts::Instance().Lock();
    if (HeldAnywhere(st)) throw PortBusy(name);

    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw OpenRefused(name, errno);
    const bool terminal = ::isatty(fd) != 0;
    const bool free = terminal && flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (!terminal) throw NotATerminal(name);
    if (!free) throw PortBusy(name);
}

} // namespace detail

bool ProbePortFree(const std::string& name) {
    if (name.empty()) return false;
    try {
        detail::CheckPortTakeable(name);
        return true;
    } catch (const SerialPortError&) {
        return false;
    }
}

} // namespace SharedDefs
