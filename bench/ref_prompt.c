/* Waits at the game's first prompt the way a program can wait for a key:
   waking every 25 or 50 ms to look (poll with that timeout), or blocking in
   poll until a key comes. A typed printable byte is echoed at once.
   Usage: ref_prompt 25|50|block */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "screens.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ref_prompt 25|50|block\n");
        return 2;
    }
    int timeoutMs = strcmp(argv[1], "block") == 0 ? -1 : atoi(argv[1]);
    struct termios mode;
    if (tcgetattr(0, &mode) == 0) {
        mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &mode);
    }
    /* ED  ESC [ 2 J  erase the screen;  CUP  ESC [ H  cursor home */
    printf("\033[H\033[2J");
    for (int row = 0; row < FirstScreenRows; ++row) printf("%s\n", FirstScreen[row]);
    printf("? ");
    fflush(stdout);
    for (;;) {
        struct pollfd input = {0, POLLIN, 0};
        int ready = poll(&input, 1, timeoutMs);
        if (ready < 0) return 1;
        if (ready == 0) continue;
        char bytes[64];
        ssize_t count = read(0, bytes, sizeof bytes);
        if (count <= 0) return 0;
        char echo[64];
        size_t length = 0;
        for (ssize_t i = 0; i < count; ++i)
            if (bytes[i] >= 32 && bytes[i] < 127) echo[length++] = bytes[i];
        if (length > 0 && write(1, echo, length) < 0) return 1;
    }
}
