// The browser platform: the grid drawn on the page's terminal when the program
// is about to wait, keys decoded from the bytes the terminal types, and the
// program's waits and beeps as promises the browser settles in its own time.
// The page's side of each call is the `host` object that page.mjs hands to
// the module. The frames, the keys and the grid half of the seam are the VT
// console's (platform/vt/VtConsole.h); the frames use only the renderer's
// sequences (listed in platform/vt/RendererOutput.cpp).
#include "platform/web/WebPlatform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/vt/KeyDecoder.h"
#include "platform/vt/VtConsole.h"

// clang-format off
// The page's terminal takes the screen's size and starts blank.
EM_JS(void, quellivax_open_screen, (int columns, int rows), {
    Module['host'].openScreen(columns, rows);
});

// One frame, in one write: the terminal parses it as UTF-8.
EM_JS(void, quellivax_write, (const char* bytes, int length), {
    Module['host'].write(HEAPU8.slice(bytes, bytes + length));
});

// Copies up to `capacity` bytes of the oldest input the terminal typed; gives
// the time they arrived and whether they end what arrived at once.
EM_JS(int, quellivax_take_input, (uint8_t* buffer, int capacity, double* arrivedMs, int* chunkEnded), {
    var piece = Module['host'].takeInput(capacity);
    if (piece === null) return 0;
    HEAPU8.set(piece.bytes, buffer);
    HEAPF64[arrivedMs >> 3] = piece.arrivedMs;
    HEAP32[chunkEnded >> 2] = piece.ended ? 1 : 0;
    return piece.bytes.length;
});

EM_JS(int, quellivax_input_pending, (), {
    return Module['host'].inputPending() ? 1 : 0;
});

// Resolves once `ms` have passed by the page's clock (never, for a negative
// `ms`: no timer is set), or, with `wakeOnInput`, when input arrives or the
// program is woken.
EM_ASYNC_JS(void, quellivax_sleep, (double ms, int wakeOnInput), {
    await Module['host'].sleep(ms, wakeOnInput !== 0);
});

// Ends the sleep that waits for input, if one does.
EM_JS(void, quellivax_wake, (), {
    Module['host'].wakeUp();
});

// The tone starts, if the page may play one; the call lasts `ms` by the clock.
EM_ASYNC_JS(void, quellivax_beep, (int frequency, double ms), {
    await Module['host'].beep(frequency, ms);
});

// The game is over: the page says so, outside the game's screen, and never
// ends a sleep of this program again.
EM_JS(void, quellivax_ended, (int code), {
    Module['host'].ended(code);
});
// clang-format on

namespace quellivax::platform::web {

namespace {

// The terminal's input is taken in pieces of this size, so that a huge paste
// is decoded as the program reads it rather than all at once.
constexpr int InputPiece = 256;

int64_t nowMs() { return int64_t(emscripten_get_now()); }

// Microseconds left as the page's sleep takes them: milliseconds, negative
// for no limit.
double msOf(int64_t us) { return us == INT64_MAX ? -1 : double(us) / 1000.0; }
// The earlier of two such times.
double earlier(double a, double b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

class WebPlatform final : public vt::VtConsole {
public:
    WebPlatform(int columns, int rows) {
        quellivax_open_screen(columns, rows);
        // The page's terminal has convertEol off: a line feed only moves down.
        openScreen(columns, rows, false);
    }

    // The page's tone lasts its time, by the page's clock.
    void beep(unsigned frequency, unsigned durationMs) override {
        present();
        quellivax_beep(int(frequency), double(durationMs));
    }

    bool inputIsConsole() override { return true; }
    // Ctrl+C is a key like any other in a page: there is no process to interrupt.
    void enableProcessedInput() override {}

    // performance.now(), in microseconds.
    bool performanceFrequency(int64_t& countsPerSecond) override {
        countsPerSecond = 1000000;
        return true;
    }
    int64_t performanceCounter() override { return int64_t(emscripten_get_now() * 1000.0); }
    uint32_t tickCount() override { return uint32_t(nowMs()); }

    // Sleeps by the page's clock, the clock of the waits too; input or a
    // wake end it while that clock has not passed `inputEndsBy`, and so does
    // what waits for more bytes when it settles.
    bool wait(int64_t deadline, int64_t inputEndsBy) override {
        present();
        const WaitClock clock(*this);
        while (true) {
            const int64_t left = clock.usUntil(deadline);
            const int64_t inputLeft = clock.usUntil(inputEndsBy);
            const bool wakeOnInput = inputLeft >= 0;
            if (wakeOnInput && (std::exchange(woken_, false) || !events().empty() || quellivax_input_pending() != 0))
                return true;
            if (left <= 0) return false;
            // To the deadline; while input may end the wait, no later than
            // its last moment for that, or than what waits for more bytes
            // settles. (A sleep of no time gives the page its turn.)
            double ms = msOf(left);
            if (wakeOnInput) {
                ms = earlier(ms, msOf(inputLeft));
                if (std::optional<int64_t> due = keys().settlesAtMs())
                    ms = earlier(ms, double(std::max<int64_t>(*due - nowMs(), 0)));
            }
            quellivax_sleep(ms, wakeOnInput ? 1 : 0);
            if (wakeOnInput) readPending();
        }
    }

    // The page has one thread: the close request comes while the program sleeps.
    void wake() override {
        woken_ = true;
        quellivax_wake();
    }

    // Standard input is always the page's terminal.
    int readStdinByte() override { return -1; }

    // The page says that the game is over and the program sleeps for good:
    // the page never resumes it. (Exiting from a call that Asyncify resumed
    // would throw its exit status into the page as an error.)
    [[noreturn]] void exitProcess(int code) override {
        present();
        quellivax_ended(code);
        for (;;) quellivax_sleep(-1, 0);
    }

protected:
    void pumpInput() override { readPending(); }

    bool sendFrame(const std::string& frame) override {
        quellivax_write(frame.data(), int(frame.size()));
        return true;
    }

    bool sendText(const std::string& text) override { return sendFrame(text); }

private:
    // Decodes what the terminal has typed, a piece at a time, until it gives
    // keys or there is no more.
    void readPending() {
        uint8_t bytes[InputPiece];
        while (events().empty()) {
            double arrivedMs = 0;
            int chunkEnded = 0;
            int count = quellivax_take_input(bytes, InputPiece, &arrivedMs, &chunkEnded);
            if (count == 0) break;
            keys().feed(bytes, size_t(count), int64_t(arrivedMs));
            // The terminal types each key's bytes at once, so what arrived
            // together never waits for more: a lone ESC is the Esc key now.
            if (chunkEnded != 0) keys().settle(int64_t(arrivedMs) + vt::EscapeTimeoutMs);
        }
        // The clock settles only what no byte left to take may continue: a
        // sequence cut by a piece's end goes on in the next piece, however
        // late the program takes it (a paste typed during a beep).
        if (quellivax_input_pending() == 0) keys().settle(nowMs());
    }

    bool woken_ = false;
};

}  // namespace

std::unique_ptr<Platform> openWebPlatform(int columns, int rows) {
    return std::make_unique<WebPlatform>(columns, rows);
}

}  // namespace quellivax::platform::web

// The page's close request (it is being left): the installed handler's answer,
// 1 when it handled the request. The page ends the game after it, as a console
// process ends after its close request.
extern "C" EMSCRIPTEN_KEEPALIVE int quellivax_control(int type) {
    return quellivax::platform::cells::answerControlRequest(uint32_t(type)) ? 1 : 0;
}
