// readField on any byte stream: fields never exceed 4096 bytes, hold no line
// end, hold a comma only when quoted, and every call moves on until the
// stream is used up; the redirected standard input gives the same fields.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "console/input/LineInput.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"

namespace {

using quellivax::fuzz::check;

// The bytes as a source; a byte may only be put back right after it was read.
class BytesSource : public quellivax::console::input::FieldSource {
public:
    BytesSource(const char* bytes, size_t size) : bytes_(bytes), size_(size) {}
    int nextByte() override {
        mayPutBack_ = position_ < size_;
        if (position_ >= size_) return -1;
        return uint8_t(bytes_[position_++]);
    }
    void putBack() override {
        check(mayPutBack_, "only a byte just read is put back");
        mayPutBack_ = false;
        --position_;
    }
    size_t position() const { return position_; }
    bool atEnd() const { return position_ >= size_; }

private:
    const char* bytes_;
    size_t size_;
    size_t position_ = 0;
    bool mayPutBack_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quellivax;
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(copy.get(), data, size);

    BytesSource source(copy.get(), size);
    std::vector<std::string> fields;
    while (!source.atEnd()) {
        size_t start = source.position();
        size_t first = start;
        while (first < size && (copy[first] == ' ' || copy[first] == '\t')) ++first;
        bool quoted = first < size && copy[first] == '"';

        std::string field = console::input::readField(source);
        check(source.position() > start, "every call reads on");
        check(field.size() <= console::input::MaxFieldLength, "a field holds at most 4096 bytes");
        check(field.find_first_of("\r\n") == std::string::npos, "a line end ends a field");
        check(quoted || field.find(',') == std::string::npos, "a comma ends a field that is not quoted");
        check(quoted || field.empty() || (field[0] != ' ' && field[0] != '\t'),
              "blanks in front of a field are skipped");
        fields.push_back(field);
    }
    check(console::input::readField(source).empty(), "at the end every field is empty");

    // The same bytes as redirected standard input, one inputLine call per field.
    testing::MemoryConsole console;
    testing::TestEnvironment environment(console);
    console.inputConsole = false;
    console.stdinBytes.assign(copy.get(), size);
    for (const std::string& expected : fields) {
        check(console::input::inputLine() == expected, "standard input gives the same fields");
    }
    check(console.stdinRead == size, "standard input is read to its end");
    check(console::input::inputLine().empty(), "past the end of standard input the field is empty");
    return 0;
}
