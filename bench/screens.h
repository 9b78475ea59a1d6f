/* The game's own screens as text, for the reference programs of the benchmark:
   each reference draws exactly what the game shows on the measured path. */
#ifndef QUELLIVAX_BENCH_SCREENS_H
#define QUELLIVAX_BENCH_SCREENS_H

#include <stdio.h>

/* The stopped factory at the start of a game, with the speed request below it. */
static const char* const FirstScreen[] = {
    "QUELLIVAX",
    "SYSTEM: STOPPED",
    "ROBOT STATUS",
    "PLUVASK        MIXES DOUGH",
    "DAXIL          ROLLS DOUGH",
    "MORVE          CUTS COOKIES",
    "TULKI          PUTS COOKIES IN OVEN",
    "",
    "COOKIES PRODUCED:  0",
    "MINUTES LEFT:  60",
    "INPUT SPEED (1-5)",
};
enum { FirstScreenRows = sizeof FirstScreen / sizeof FirstScreen[0] };

static const char StartRequest[] = "ENTER S TO START OR Q TO QUIT.";

/* The stopped factory after a breakdown, with the repair prompt below it. */
static const char* const RepairScreen[] = {
    "QUELLIVAX",
    "SYSTEM: STOPPED",
    "ROBOT STATUS",
    "PLUVASK       -MALFUNCTION DANGER",
    "DAXIL         -MALFUNCTION DANGER",
    "MORVE         -BROKEN",
    "HIS WING NUT MUST BE REPLACED",
    "COST (IN COOKIES): 240",
    "TULKI         -OK",
    "",
    "COOKIES PRODUCED:  350",
    "MINUTES LEFT:  46",
    "ENTER R TO REPLACE BROKEN PART",
};
enum { RepairScreenRows = sizeof RepairScreen / sizeof RepairScreen[0] };

/* The repair animation shows the last k characters, k = 41 down to 1. */
static const char Banner[] = ".....REPLACING PART......PLEASE WAIT....";
enum { BannerFrames = 41, BannerLength = sizeof Banner - 1 };

static inline const char* bannerTail(int k) {
    int shown = k < 0 ? 0 : k > BannerLength ? BannerLength : k;
    return Banner + (BannerLength - shown);
}

/* The working screen of a tick at speed 1: tick 0 is the first after the start. */
enum { WorkingRows = 12, LineSize = 48 };
static inline void workingScreen(int tick, char lines[WorkingRows][LineSize]) {
    static const char* const fixed[WorkingRows] = {
        "SYSTEM: WORKING", "SPEED:  1", "", "ROBOT STATUS", "PLUVASK-OK", "DAXIL-OK",
        "MORVE-OK",        "TULKI-OK",  "", NULL,           NULL,         "TO STOP PRESS S",
    };
    for (int row = 0; row < WorkingRows; ++row)
        if (fixed[row]) snprintf(lines[row], LineSize, "%s", fixed[row]);
    snprintf(lines[9], LineSize, "COOKIES PRODUCED:  %d", 5 * tick);
    snprintf(lines[10], LineSize, "MINUTES ELAPSED: %d", tick);
}

#endif
