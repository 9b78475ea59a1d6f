// Line input: the "? " prompt, the line editor, and the first field of the
// typed line or of the redirected input stream.
#pragma once

#include <cstddef>
#include <string>

namespace quellivax::console::input {

// Where readField takes its bytes from.
class FieldSource {
public:
    virtual ~FieldSource() = default;
    // A byte 0..255, or -1 at the end.
    virtual int nextByte() = 0;
    // The byte just read is read again by the next nextByte().
    virtual void putBack() = 0;
};

// The process's standard input stream when it is not a console; the put-back
// byte survives from one inputLine call to the next.
struct InputStream {
    int lastByte = -1;
    bool hasPutBack = false;
};
InputStream& inputStream();

constexpr size_t MaxFieldLength = 4096;

// The line editor's view of the cursor during one editLine call: 1-based
// column and row within the window, and the window's size read at the start.
struct LineEditor {
    int column = 1;
    int row = 1;
    int width = 80;
    int height = 25;
};
// Moves the cursor `delta` cells along the wrapped line, scrolling the window
// when the target is the cell just below its bottom row.
void moveCursorBy(LineEditor& editor, int delta);

std::string inputLine();
std::string editLine();
std::string readField(FieldSource& source);

// After an inputLine call: true when standard input is not a console and the
// last read of the stream met its end, so every further call returns the
// empty text at once.
bool inputStreamEnded();

}  // namespace quellivax::console::input
