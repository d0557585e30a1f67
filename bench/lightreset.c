/* The line bench's light external reset command: notes when it started and
 * power-cycles the simulated board, as SimBoard/tools/externreset.sh does,
 * without the shell's own start-up, so that the bench measures how far
 * apart the tool starts its children rather than what a chain of shells
 * costs on a busy machine.
 *
 *   lightreset STARTS-FILE --portnum PORT [--cfgfile PATH]
 *
 * Appends its start time (seconds since the epoch) as one line to
 * STARTS-FILE, sends SIGUSR1 to the board whose process id is in
 * "PORT.pid" and returns once the board has taken it.
 * Exit status: 0 reset done, 2 bad arguments, 3 no board found for PORT,
 * 4 the board did not take the signal. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Whether SIGUSR1 is still pending for the process (its ShdPnd mask). */
static int Pending(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    unsigned long long mask = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "ShdPnd: %llx", &mask) == 1) break;
    fclose(f);
    return (mask & (1ULL << (SIGUSR1 - 1))) != 0;
}

int main(int argc, char** argv) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 2) return 2;
    char stamp[64];
    const int n = snprintf(stamp, sizeof stamp, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    const int out = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0 || write(out, stamp, (size_t)n) != n) return 2;
    close(out);

    const char* port = NULL;
    for (int i = 2; i + 1 < argc; i += 2)
        if (strcmp(argv[i], "--portnum") == 0) port = argv[i + 1];
    if (!port) return 2;
    char pidPath[4096];
    if (snprintf(pidPath, sizeof pidPath, "%s.pid", port) >= (int)sizeof pidPath) return 2;
    FILE* pf = fopen(pidPath, "r");
    int pid = 0;
    if (!pf || fscanf(pf, "%d", &pid) != 1 || pid <= 0) return 3;
    fclose(pf);
    if (kill(pid, SIGUSR1) != 0) return 3;
    const struct timespec tick = {0, 1000000};
    for (int tries = 0; tries < 5000; ++tries) {
        if (!Pending(pid)) return 0;
        nanosleep(&tick, NULL);
    }
    return 4;
}
