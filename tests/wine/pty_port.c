/* A pseudo-terminal for the Windows tests under Wine, which map a COM port
 * to it: a port that keeps its settings like a serial port and has no
 * modem lines. Makes LINK a symbolic link to the terminal and holds the
 * terminal open until it is told to stop (SIGTERM, SIGINT or SIGHUP) or
 * the session that started it ends.
 *
 *   pty_port LINK
 */
#define _XOPEN_SOURCE 600
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static const char* link_path;

static void stop(int signal_number) {
    (void)signal_number;
    unlink(link_path);
    _exit(0);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pty_port LINK\n");
        return 2;
    }
    link_path = argv[1];
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        perror("pty_port: no pseudo-terminal");
        return 1;
    }
    const char* name = ptsname(master);
    /* Held open too, so the terminal keeps its settings between two opens. */
    if (!name || open(name, O_RDWR | O_NOCTTY) < 0) {
        perror("pty_port: cannot open the terminal");
        return 1;
    }
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    signal(SIGHUP, stop);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    unlink(link_path);
    if (symlink(name, link_path) != 0) {
        perror("pty_port: cannot make the link");
        return 1;
    }
    for (;;) pause();
}
