/* The game's screens drawn with ncurses, the reference for a screen library:
   "clear" starts every frame from a cleared screen (clear()), "erase" lets
   ncurses send only what changed (erase()).
   Usage: ref_curses clear|erase ticks|repair
   ticks:  the first screen and the two prompts, then a tick every 1.25 s as the
           game paces them (a frame, its beep, 250 ms, a wait of one second
           that a key ends early).
   repair: the repair prompt, then the banner animation (a frame, its beep and
           a short busy pause each). */
#include <curses.h>
#include <string.h>

#include "screens.h"

static int useClear;

static void startFrame(void) {
    if (useClear) {
        clear();
    } else {
        erase();
    }
}

/* Draws rows from the top and leaves the cursor after "? " on the next row. */
static void drawWithPrompt(const char* const* rows, int count) {
    for (int row = 0; row < count; ++row) mvaddstr(row, 0, rows[row]);
    mvaddstr(count, 0, "? ");
    refresh();
}

/* Echoes what is typed, up to Enter. */
static void readLine(void) {
    timeout(-1);
    for (;;) {
        int c = getch();
        if (c == '\n' || c == '\r' || c == KEY_ENTER || c == ERR) return;
        if (c >= 32 && c < 127) {
            addch((chtype)c);
            refresh();
        }
    }
}

static void busyPause(int steps) {
    for (volatile int step = 1; step <= steps; step = step + 1) {}
}

static void runTicks(void) {
    drawWithPrompt(FirstScreen, FirstScreenRows);
    readLine();
    mvaddstr(FirstScreenRows + 1, 0, StartRequest);
    mvaddstr(FirstScreenRows + 2, 0, "? ");
    refresh();
    readLine();
    for (int tick = 0;; ++tick) {
        char lines[WorkingRows][LineSize];
        workingScreen(tick, lines);
        startFrame();
        for (int row = 0; row < WorkingRows; ++row) mvaddstr(row, 0, lines[row]);
        move(WorkingRows, 0);
        refresh();
        beep();
        napms(250);
        timeout(1000);
        getch();
    }
}

static void runRepair(void) {
    drawWithPrompt(RepairScreen, RepairScreenRows);
    readLine();
    for (int k = BannerFrames; k >= 1; --k) {
        startFrame();
        mvaddstr(0, 0, bannerTail(k));
        move(1, 0);
        refresh();
        beep();
        busyPause(900);
    }
    timeout(-1);
    getch();
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "clear") != 0 && strcmp(argv[1], "erase") != 0) ||
        (strcmp(argv[2], "ticks") != 0 && strcmp(argv[2], "repair") != 0)) {
        fprintf(stderr, "usage: ref_curses clear|erase ticks|repair\n");
        return 2;
    }
    useClear = strcmp(argv[1], "clear") == 0;
    initscr();
    cbreak();
    noecho();
    if (strcmp(argv[2], "ticks") == 0) {
        runTicks();
    } else {
        runRepair();
    }
    endwin();
    return 0;
}
