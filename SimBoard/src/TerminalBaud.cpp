// Apart from the other pseudo-terminal code: <asm/termbits.h> and
// <termios.h> cannot meet in one file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace SimBoard {

int TerminalBaud(int fd) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
    return static_cast<int>(tio.c_ospeed);
}

} // namespace SimBoard
