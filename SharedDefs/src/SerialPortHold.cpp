// The hold of a port on POSIX: one descriptor opened for exclusive use, kept
// from the run's first touch of its board until the run lets the port go.
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "SerialPortInternal.h"

namespace SharedDefs::detail {

PosixPortHold::PosixPortHold(std::string name, int f) : PortHold(std::move(name)) { Adopt(f); }

PosixPortHold::~PosixPortHold() {
    if (fd < 0) return;
    // Outside the registry's lock, as a port's own close: the last close of
    // a terminal waits for its unsent bytes.
    EndExclusive(fd);
    auto held = HeldPorts::Instance().Lock();
    HeldPorts::Instance().Remove(device);
}

void PosixPortHold::Adopt(int f) {
    fd = f;
    struct stat st {};
    if (fstat(f, &st) == 0) {
        device = st.st_rdev;
        nodeFs = st.st_dev;
        nodeIno = st.st_ino;
    }
}

int PosixPortHold::Descriptor(int baud) {
    struct stat named {};
    if (fd >= 0 && ::stat(PortName().c_str(), &named) == 0 && named.st_dev == nodeFs && named.st_ino == nodeIno)
        return fd;
    // The name reaches another node, or none: the held one is gone with its
    // device, and whoever comes first takes the new one. Refused, the run
    // ends; it never goes on without its port.
    if (fd >= 0) {
        EndExclusive(std::exchange(fd, -1));
        HeldPorts::Instance().Remove(device);
    }
    struct stat st {};
    const int f = OpenExclusive(PortName(), baud, st);
    Adopt(f);
    HeldPorts::Instance().Add(device);
    return fd;
}

} // namespace SharedDefs::detail
