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
constexpr int KeyLookMs = 25;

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

void placeAt(const LineEditor& editor) { locateCursor(editor.row, editor.column, -1); }

void takeCursorPosition(LineEditor& editor) {
    output::CursorPosition at = cursorPosition();
    editor.column = at.column;
    editor.row = at.row;
}

// The cursor stands at pos; the freed cells at the end are blanked.
void deleteBytes(std::string& line, size_t pos, size_t count, const LineEditor& editor) {
    line.erase(pos, count);
    writeRaw(std::string_view(line).substr(pos));
    writeRaw(std::string(count, ' '));
    placeAt(editor);
}

void insertBytes(std::string& line, size_t& pos, std::string_view bytes, LineEditor& editor) {
    const LineEditor saved = editor;
    const int n = int(bytes.size());
    line.insert(pos, bytes);
    const int written = int(line.size() - pos);
    writeRaw(std::string_view(line).substr(pos));
    takeCursorPosition(editor);
    if (pos + bytes.size() == line.size()) {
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
    pos += bytes.size();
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
        locateCursor(editor.height, editor.width, -1);
        writeRaw("\r\n");
        editor.row = editor.height;
        return;
    }
    placeAt(editor);
}

std::string editLine() {
    LineEditor editor;
    output::WindowSize window = output::windowSize();
    editor.width = window.columns;
    editor.height = window.rows;
    const int noted = (locateCursor(0, 0, -1) & VisibleBit) != 0 ? 1 : 0;
    locateCursor(0, 0, 0);
    locateCursor(0, 0, 1);
    std::string line;
    size_t pos = 0;
    const auto width = size_t(editor.width);

    for (;;) {
        takeCursorPosition(editor);
        while (!keyAvailable()) sleepUnlessKeyArrives(KeyLookMs);
        const KeyCode code = takeKey();
        const size_t len = line.size();

        if (code == keys::Up) {
            if (pos >= width) {
                moveCursorBy(editor, -editor.width);
                pos -= width;
            }
        } else if (code == keys::Down) {
            if (pos + width <= len) {
                moveCursorBy(editor, editor.width);
                pos += width;
            }
        } else if (code == keys::Left) {
            if (pos > 0) {
                moveCursorBy(editor, -1);
                --pos;
            }
        } else if (code == keys::Right) {
            if (pos < len) {
                moveCursorBy(editor, 1);
                ++pos;
            }
        } else if (code == keys::Home) {
            moveCursorBy(editor, -int(pos));
            pos = 0;
        } else if (code == keys::End) {
            moveCursorBy(editor, int(len - pos));
            pos = len;
        } else if (code == keys::Backspace) {
            if (pos > 0) {
                moveCursorBy(editor, -1);
                --pos;
                locateCursor(0, 0, 0);
                deleteBytes(line, pos, 1, editor);
            }
        } else if (code == keys::Delete) {
            if (pos == len) {
                output::beep();
            } else {
                locateCursor(0, 0, 0);
                deleteBytes(line, pos, 1, editor);
            }
        } else if (code == keys::Esc) {
            moveCursorBy(editor, -int(pos));
            pos = 0;
            locateCursor(0, 0, 0);
            deleteBytes(line, pos, len, editor);
        } else if (code == keys::Tab) {
            locateCursor(0, 0, 0);
            insertBytes(line, pos, std::string(8 - pos % 8, ' '), editor);
        } else if (code >= 32 && code <= 255) {
            locateCursor(0, 0, 0);
            insertBytes(line, pos, std::string(1, char(code)), editor);
        }
        // Every other key, Enter included, changes nothing here.
        locateCursor(0, 0, 1);
        if (code == keys::Enter || code == keys::LineFeed) break;
    }

    // The whole line is the answer: the cursor goes behind it first.
    takeCursorPosition(editor);
    moveCursorBy(editor, int(line.size() - pos));
    locateCursor(0, 0, noted);
    return line;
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
