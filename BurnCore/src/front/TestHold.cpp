#include "front/TestHold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace BurnCore {

void HoldBeforeRunForTest() {
    const char* fifo = std::getenv("BURNCORE_TEST_HOLD_BEFORE_RUN");
    if (!fifo || !*fifo) return;
    // Only a FIFO holds the run: a name of anything else is no test's.
    struct stat st {};
    if (::stat(fifo, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

} // namespace BurnCore
