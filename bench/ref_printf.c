/* The game's screens drawn the naive way: every frame clears the terminal and
   prints all its lines again with printf.
   Usage: ref_printf ticks|repair (the same flow as ref_curses). */
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "screens.h"

/* ED  ESC [ 2 J  erase the screen;  CUP  ESC [ H  cursor home */
static const char ClearScreen[] = "\033[H\033[2J";

/* Keys are read one by one and echoed by the program, as the game does. */
static void keyMode(void) {
    struct termios mode;
    if (tcgetattr(0, &mode) != 0) return;
    mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &mode);
}

static void printWithPrompt(const char* const* rows, int count) {
    printf("%s", ClearScreen);
    for (int row = 0; row < count; ++row) printf("%s\n", rows[row]);
    printf("? ");
    fflush(stdout);
}

static void readLine(void) {
    char c;
    while (read(0, &c, 1) == 1 && c != '\n' && c != '\r') {
        if (c >= 32 && c < 127) {
            putchar(c);
            fflush(stdout);
        }
    }
    putchar('\n');
}

static void sleepMs(long ms) {
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

/* Waits up to ms for a key, which ends the wait and is taken. */
static void waitForKey(int ms) {
    struct pollfd input = {0, POLLIN, 0};
    char bytes[64];
    if (poll(&input, 1, ms) > 0 && read(0, bytes, sizeof bytes) < 0) return;
}

static void busyPause(int steps) {
    for (volatile int step = 1; step <= steps; step = step + 1) {}
}

static void runTicks(void) {
    printWithPrompt(FirstScreen, FirstScreenRows);
    readLine();
    printf("%s\n? ", StartRequest);
    fflush(stdout);
    readLine();
    for (int tick = 0;; ++tick) {
        char lines[WorkingRows][LineSize];
        workingScreen(tick, lines);
        printf("%s", ClearScreen);
        for (int row = 0; row < WorkingRows; ++row) printf("%s\n", lines[row]);
        putchar('\a');
        fflush(stdout);
        sleepMs(250);
        waitForKey(1000);
    }
}

static void runRepair(void) {
    printWithPrompt(RepairScreen, RepairScreenRows);
    readLine();
    for (int k = BannerFrames; k >= 1; --k) {
        printf("%s%s\n\a", ClearScreen, bannerTail(k));
        fflush(stdout);
        busyPause(900);
    }
    waitForKey(-1);
}

int main(int argc, char** argv) {
    if (argc != 2 || (strcmp(argv[1], "ticks") != 0 && strcmp(argv[1], "repair") != 0)) {
        fprintf(stderr, "usage: ref_printf ticks|repair\n");
        return 2;
    }
    keyMode();
    if (strcmp(argv[1], "ticks") == 0) {
        runTicks();
    } else {
        runRepair();
    }
    return 0;
}
