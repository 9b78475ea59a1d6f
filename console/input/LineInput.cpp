// Line input: the prompt, the line editor over the key queue, and reading the
// first field of the edited line or of the redirected input stream.
#include "console/input/LineInput.h"

#include "console/input/Keyboard.h"
#include "console/output/Output.h"

namespace quellivax::console::input {

namespace {

using output::cursorPosition;
using output::locateCursor;
using output::writeRaw;

constexpr int VisibleBit = 1 << 16;

class LineSource : public FieldSource {
public:
    explicit LineSource(const std::string& line) : line_(line) {}
    int nextByte() override {
        if (position_ >= line_.size()) return -1;
        return uint8_t(line_[position_++]);
    }
    void putBack() override {
        if (position_ > 0) --position_;
    }

private:
    const std::string& line_;
    size_t position_ = 0;
};

// Standard input; a put-back byte stays in the process's InputStream record
// and is the first byte of the next call.
class StreamSource : public FieldSource {
public:
    int nextByte() override {
        InputStream& stream = inputStream();
        if (stream.hasPutBack) {
            stream.hasPutBack = false;
            return stream.lastByte;
        }
        stream.lastByte = platform::current().readStdinByte();
        return stream.lastByte;
    }
    void putBack() override { inputStream().hasPutBack = true; }
};

int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// The cursor's visibility as locateCursor takes it.
constexpr int Hide = 0, Show = 1, Keep = -1;

void placeAt(const LineEditor& editor) { locateCursor(editor.row, editor.column, Keep); }

void takeCursorPosition(LineEditor& editor) {
    output::CursorPosition at = cursorPosition();
    editor.column = at.column;
    editor.row = at.row;
}

// One editLine call: the line, the edit position in it, and the cursor as the
// editor sees it.
struct Edit {
    LineEditor editor;
    std::string line;
    size_t pos = 0;
};

void hideCursor() { locateCursor(0, 0, Hide); }
void showCursor() { locateCursor(0, 0, Show); }

// Deletes `count` bytes at the edit position, where the cursor stands; the
// cells freed at the end are blanked.
void deleteBytes(Edit& edit, size_t count) {
    hideCursor();
    edit.line.erase(edit.pos, count);
    writeRaw(std::string_view(edit.line).substr(edit.pos));
    writeRaw(std::string(count, ' '));
    placeAt(edit.editor);
}

void insertBytes(Edit& edit, std::string_view bytes) {
    hideCursor();
    LineEditor& editor = edit.editor;
    const LineEditor saved = editor;
    const int n = int(bytes.size());
    edit.line.insert(edit.pos, bytes);
    const int written = int(edit.line.size() - edit.pos);
    writeRaw(std::string_view(edit.line).substr(edit.pos));
    takeCursorPosition(editor);
    if (edit.pos + bytes.size() == edit.line.size()) {
        editor = saved;
        moveCursorBy(editor, n);
    } else {
        // Where the written text ends on a screen without a bottom: below the
        // window means the window scrolled, and the saved row is stale.
        int c = saved.column - 1 + written;
        int endColumn = c % editor.width + 1;
        int endRow = saved.row + c / editor.width;
        bool scrolled = endRow > editor.height + 1 || (endRow == editor.height + 1 && endColumn > 1);
        if (scrolled) {
            moveCursorBy(editor, n - written);
        } else {
            editor = saved;
            moveCursorBy(editor, n);
        }
    }
    edit.pos += bytes.size();
}

// The editor's keys, one step each. Up and Down move by a window width and
// only when the whole move stays inside the line; Left and Right stop at its
// ends.
void up(Edit& edit) {
    const auto width = size_t(edit.editor.width);
    if (edit.pos < width) return;
    moveCursorBy(edit.editor, -edit.editor.width);
    edit.pos -= width;
}

void down(Edit& edit) {
    const auto width = size_t(edit.editor.width);
    if (edit.pos + width > edit.line.size()) return;
    moveCursorBy(edit.editor, edit.editor.width);
    edit.pos += width;
}

void left(Edit& edit) {
    if (edit.pos == 0) return;
    moveCursorBy(edit.editor, -1);
    --edit.pos;
}

void right(Edit& edit) {
    if (edit.pos == edit.line.size()) return;
    moveCursorBy(edit.editor, 1);
    ++edit.pos;
}

void home(Edit& edit) {
    moveCursorBy(edit.editor, -int(edit.pos));
    edit.pos = 0;
}

void end(Edit& edit) {
    moveCursorBy(edit.editor, int(edit.line.size() - edit.pos));
    edit.pos = edit.line.size();
}

// At the start of the line it does nothing and gives no signal.
void backspace(Edit& edit) {
    if (edit.pos == 0) return;
    left(edit);
    deleteBytes(edit, 1);
}

// At the end of the line it sounds the signal.
void deleteAtCursor(Edit& edit) {
    if (edit.pos == edit.line.size()) {
        output::beep();
        return;
    }
    deleteBytes(edit, 1);
}

// Esc: the whole line goes.
void clearLine(Edit& edit) {
    home(edit);
    deleteBytes(edit, edit.line.size());
}

// Blanks up to the next tab stop: 1 to 8 of them.
void tab(Edit& edit) { insertBytes(edit, std::string(output::TabStop - edit.pos % output::TabStop, ' ')); }

// Every other key, Enter included, changes nothing here.
void actOn(Edit& edit, KeyCode code) {
    switch (code) {
        case keys::Up:
            return up(edit);
        case keys::Down:
            return down(edit);
        case keys::Left:
            return left(edit);
        case keys::Right:
            return right(edit);
        case keys::Home:
            return home(edit);
        case keys::End:
            return end(edit);
        case keys::Backspace:
            return backspace(edit);
        case keys::Delete:
            return deleteAtCursor(edit);
        case keys::Esc:
            return clearLine(edit);
        case keys::Tab:
            return tab(edit);
        default:
            if (code >= ' ' && code <= 255) insertBytes(edit, std::string(1, char(code)));
    }
}

bool isBlank(int b) { return b == ' ' || b == '\t'; }

// A CR has been read: a following LF belongs to it, anything else is put back.
void consumeAfterCarriageReturn(FieldSource& source) {
    int next = source.nextByte();
    if (next != '\n' && next != -1) source.putBack();
}

}  // namespace

void moveCursorBy(LineEditor& editor, int delta) {
    int c = editor.column - 1 + delta;
    editor.row += floorDiv(c, editor.width);
    editor.column = c - floorDiv(c, editor.width) * editor.width + 1;
    if (editor.row == editor.height + 1 && editor.column == 1) {
        // Just below the window: scroll it up and stay on the bottom row.
        locateCursor(editor.height, editor.width, Keep);
        writeRaw("\r\n");
        editor.row = editor.height;
        return;
    }
    placeAt(editor);
}

std::string editLine() {
    Edit edit;
    output::WindowSize window = output::windowSize();
    edit.editor.width = window.columns;
    edit.editor.height = window.rows;
    const int noted = (locateCursor(0, 0, Keep) & VisibleBit) != 0 ? Show : Hide;
    // Hidden, then shown, as the runtime's editor does: the cursor is seen
    // while the line is edited however the program left it, and the
    // visibility noted here is given back when the line is done.
    hideCursor();
    showCursor();
    for (;;) {
        takeCursorPosition(edit.editor);
        while (!keyAvailable()) waitForConsoleInput();
        const KeyCode code = takeKey();
        actOn(edit, code);
        showCursor();
        if (code == keys::Enter || code == keys::LineFeed) break;
    }
    // The whole line is the answer: the cursor goes behind it first.
    takeCursorPosition(edit.editor);
    end(edit);
    locateCursor(0, 0, noted);
    return edit.line;
}

std::string readField(FieldSource& source) {
    std::string field;
    // Bytes past the cut are read and dropped, so that the field's end is
    // found and the next field starts after it.
    auto take = [&field](int b) {
        if (field.size() < MaxFieldLength) field.push_back(char(b));
    };

    int b = source.nextByte();
    while (isBlank(b)) b = source.nextByte();

    bool quoted = false;
    bool terminated = false;
    for (;;) {
        if (b == -1) break;
        if (b == '\n') {
            terminated = true;
            break;
        }
        if (b == '\r') {
            consumeAfterCarriageReturn(source);
            terminated = true;
            break;
        }
        if (b == ',' && !quoted) {
            terminated = true;
            break;
        }
        if (b == '"') {
            if (quoted) {
                b = source.nextByte();
                break;
            }
            if (field.empty()) {
                quoted = true;  // the opening quote is not part of the field
                b = source.nextByte();
                continue;
            }
        }
        take(b);
        b = source.nextByte();
    }
    if (terminated) return field;

    // Ended at the end of the source or at a closing quote: the blanks and
    // the separator behind it belong to this field.
    while (isBlank(b)) b = source.nextByte();
    if (b == '\r')
        consumeAfterCarriageReturn(source);
    else if (b != '\n' && b != ',' && b != -1)
        source.putBack();
    return field;
}

std::string inputLine() {
    if (!inputIsConsole()) {
        StreamSource stream;
        return readField(stream);
    }
    output::settlePendingLineFeed();
    output::printText("? ", output::PrintEnd::Stay);
    std::string line = editLine();
    output::printEnd(output::PrintEnd::NewLine);
    LineSource source(line);
    return readField(source);
}

}  // namespace quellivax::console::input
