/* The least a window can do at the game's first prompt, on SDL 2 as the
   game's window does it (its software surface, no OpenGL): the first screen
   drawn at twice the grid's size (each character a block of its cell), then
   waiting in SDL_WaitEvent; a digit typed is drawn at the cursor, Backspace
   erases it, each as the cell's rectangle updated. */
#include <SDL.h>
#include <string.h>

#include "screens.h"

enum { Scale = 2, CellWidth = 8 * Scale, CellHeight = 16 * Scale, Columns = 80, Rows = 25 };

static void cell(SDL_Surface* surface, int column, int row, Uint32 colour) {
    SDL_Rect box = {column * CellWidth + Scale, row * CellHeight + 2 * Scale, CellWidth - 2 * Scale,
                    CellHeight - 4 * Scale};
    SDL_FillRect(surface, &box, colour);
}

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "ref_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Quellivax reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          Columns * CellWidth, Rows * CellHeight, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (surface == NULL) {
        fprintf(stderr, "ref_window: %s\n", SDL_GetError());
        return 1;
    }
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0), grey = SDL_MapRGB(surface->format, 0xC0, 0xC0, 0xC0);
    SDL_FillRect(surface, NULL, black);
    for (int row = 0; row < FirstScreenRows; ++row)
        for (int column = 0; FirstScreen[row][column] != '\0'; ++column)
            if (FirstScreen[row][column] != ' ') cell(surface, column, row, grey);
    const int promptRow = FirstScreenRows - 1;
    int column = (int)strlen(FirstScreen[promptRow]);
    cell(surface, column++, promptRow, grey); /* the prompt's "?" */
    ++column;
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type != SDL_KEYDOWN) continue;
        const SDL_Keycode key = event.key.keysym.sym;
        int changed = -1;
        if (key >= SDLK_0 && key <= SDLK_9 && column < Columns) {
            changed = column++;
            cell(surface, changed, promptRow, grey);
        } else if (key == SDLK_BACKSPACE && column > 0) {
            changed = --column;
            cell(surface, changed, promptRow, black);
        }
        if (changed < 0) continue;
        SDL_Rect box = {changed * CellWidth, promptRow * CellHeight, CellWidth, CellHeight};
        SDL_UpdateWindowSurfaceRects(window, &box, 1);
    }
    SDL_Quit();
    return 0;
}
