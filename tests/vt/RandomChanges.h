// Random changes to a grid, as a program's output makes them: runs of any
// bytes, blanked tails, scrolls, cells deleted and inserted, text that repeats
// itself, clears, cursor moves, and now and then a resize.
#pragma once

#include <random>

#include "platform/cells/Grid.h"

namespace quellivax::platform::cells {

// Notes that rows `first` to `last` of the grid may have changed, anywhere
// in them, as the tests change rows wholesale.
void markRowsChanged(Grid& grid, int first, int last);

}  // namespace quellivax::platform::cells

namespace quellivax::platform::vt {

// How a grid is changed at random. With `resizes`, one step in forty first
// gives the grid a size of up to twice `width` x `height`, keeping the cells
// the two sizes share.
struct RandomChanges {
    int width;
    int height;
    bool resizes;
};

// One frame's worth of changes (none to five), each marked as changed; true
// when the grid took another size.
bool changeAtRandom(cells::Grid& grid, std::mt19937& random, const RandomChanges& how);

}  // namespace quellivax::platform::vt
