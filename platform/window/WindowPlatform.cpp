// The window platform on SDL 2: the grid drawn into the window's own surface
// (SDL's software path, which loads no OpenGL), the keys by their position as
// a console's key events, the tone on an audio device opened for it alone,
// and the one wait on SDL's event wait, which the window's own events wake.
#include "platform/window/WindowPlatform.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/cells/CellConsole.h"
#include "platform/window/Glyphs.h"
#include "platform/window/Icon.h"
#include "platform/window/Tone.h"
#include "platform/window/WindowKeys.h"
#include "platform/window/WindowScreen.h"

namespace quellivax::platform::window {

// WindowKeys.h copies SDL's values, which it cannot include.
static_assert(keymod::LeftShift == KMOD_LSHIFT && keymod::RightShift == KMOD_RSHIFT && keymod::LeftCtrl == KMOD_LCTRL &&
              keymod::RightCtrl == KMOD_RCTRL && keymod::LeftAlt == KMOD_LALT && keymod::RightAlt == KMOD_RALT &&
              keymod::LeftGui == KMOD_LGUI && keymod::RightGui == KMOD_RGUI && keymod::Num == KMOD_NUM &&
              keymod::Caps == KMOD_CAPS && keymod::Mode == KMOD_MODE && keymod::Scroll == KMOD_SCROLL);
static_assert(scancode::A == SDL_SCANCODE_A && scancode::Digit1 == SDL_SCANCODE_1 &&
              scancode::Digit0 == SDL_SCANCODE_0 && scancode::Return == SDL_SCANCODE_RETURN &&
              scancode::Escape == SDL_SCANCODE_ESCAPE && scancode::Tab == SDL_SCANCODE_TAB &&
              scancode::NonUsHash == SDL_SCANCODE_NONUSHASH && scancode::Grave == SDL_SCANCODE_GRAVE &&
              scancode::Slash == SDL_SCANCODE_SLASH && scancode::F1 == SDL_SCANCODE_F1 &&
              scancode::F12 == SDL_SCANCODE_F12 && scancode::PrintScreen == SDL_SCANCODE_PRINTSCREEN &&
              scancode::Pause == SDL_SCANCODE_PAUSE && scancode::Insert == SDL_SCANCODE_INSERT &&
              scancode::Up == SDL_SCANCODE_UP && scancode::NumLock == SDL_SCANCODE_NUMLOCKCLEAR &&
              scancode::KeypadDivide == SDL_SCANCODE_KP_DIVIDE && scancode::KeypadEnter == SDL_SCANCODE_KP_ENTER &&
              scancode::Keypad1 == SDL_SCANCODE_KP_1 && scancode::Keypad9 == SDL_SCANCODE_KP_9 &&
              scancode::Keypad0 == SDL_SCANCODE_KP_0 && scancode::KeypadPeriod == SDL_SCANCODE_KP_PERIOD &&
              scancode::Application == SDL_SCANCODE_APPLICATION && scancode::LeftCtrl == SDL_SCANCODE_LCTRL &&
              scancode::RightGui == SDL_SCANCODE_RGUI);

namespace {

constexpr const char* Title = "Quellivax";

// The tone's device: 16-bit mono at the rate of the page's audio, in small
// buffers, so that closing it (which waits for two or three) stays short.
constexpr int ToneRate = 44100;
constexpr uint16_t ToneBufferSamples = 256;
// What a closed device's last buffers are given to play out before the close.
constexpr int DrainLimitMs = 200;
constexpr int DrainStepMs = 2;

// The drivers that show a window to someone, as the environment names a
// display for them: never SDL's offscreen or dummy driver.
std::string displayDrivers() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool haveX11 = x11 != nullptr && *x11 != '\0';
    // Wayland only where it is: without it libwayland complains on standard error.
    const bool haveWayland = wayland != nullptr && *wayland != '\0';
    if (haveX11 && haveWayland) return "x11,wayland";
    if (haveX11) return "x11";
    if (haveWayland) return "wayland";
    return "";
}

class WindowPlatform final : public cells::CellConsole {
public:
    WindowPlatform(int columns, int rows) : columns_(columns), rows_(rows) {}

    bool open(std::string& error) {
        const std::string drivers = displayDrivers();
        if (drivers.empty()) {
            error = "no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        // SIGINT and SIGTERM keep their own actions, as on the other platforms.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Without it SDL backs the window's surface with OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = "cannot open a window on the display (" + displayNames() + "): " + SDL_GetError();
            return false;
        }
        initialised_ = true;
        // The window reports keys by position; the text they type is the layout's (usCharacter).
        for (Uint32 type : {SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                            SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
            SDL_EventState(type, SDL_IGNORE);
        SDL_StopTextInput();
        wakeEvent_ = SDL_RegisterEvents(1);

        const int pictureWidth = columns_ * GlyphWidth, pictureHeight = rows_ * GlyphHeight;
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
            scale = std::max(1, std::min(usable.w / pictureWidth, usable.h / pictureHeight));
        window_ = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pictureWidth * scale,
                                   pictureHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ == nullptr) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, pictureWidth, pictureHeight);
        setIcon();
        origin_ = SDL_GetPerformanceCounter();
        screen().resize(columns_, rows_);
        present();
        return true;
    }

    ~WindowPlatform() override { closeWindow(); }

    // Raw output has no place in the window: it goes to the process's own
    // standard output, as it would from a console whose output is redirected.
    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override {
        written = 0;
        while (written < count) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes + written, count - written);
            if (n <= 0) return false;
            written += size_t(n);
        }
        return true;
    }

    // The tone lasts its time, the window answering meanwhile; the device is
    // closed after, out of the timed part.
    void beep(unsigned frequency, unsigned durationMs) override {
        const WaitClock clock(*this);
        const int64_t end = clock.after(clock.now(), int64_t(durationMs) * 1000);
        present();
        const SDL_AudioDeviceID device = startTone(frequency, durationMs);
        while (wait(end, NoInputEnds)) {}
        if (device != 0) closeTone(device);
    }

    bool inputIsConsole() override { return true; }
    // Ctrl+C becomes the control event, as in a console with processed input.
    void enableProcessedInput() override { processedInput_ = true; }

    bool performanceFrequency(int64_t& countsPerSecond) override {
        countsPerSecond = int64_t(SDL_GetPerformanceFrequency());
        return countsPerSecond > 0;
    }
    int64_t performanceCounter() override { return int64_t(SDL_GetPerformanceCounter() - origin_); }
    uint32_t tickCount() override {
        return uint32_t(uint64_t(performanceCounter()) * 1000 / SDL_GetPerformanceFrequency());
    }

    bool wait(int64_t deadline, int64_t inputEndsBy) override {
        const WaitClock clock(*this);
        takeEvents();
        present();
        int64_t lookedAt = clock.now();
        while (true) {
            if (lookedAt <= inputEndsBy && (!events().empty() || woken_.exchange(false))) return true;
            const int64_t leftUs = clock.usUntil(deadline);
            if (leftUs <= 0) return false;
            SDL_Event event;
            int got = 0;
            if (deadline == NoDeadline) {
                got = SDL_WaitEvent(&event);
            } else {
                got = SDL_WaitEventTimeout(&event, int(std::min<int64_t>((leftUs + 999) / 1000, INT_MAX)));
            }
            lookedAt = clock.now();
            if (got != 0) handle(event);
            takeEvents();
            present();
        }
    }

    // Any thread: SDL's queue takes events from every thread, and one of the
    // program's own wakes SDL's wait.
    void wake() override {
        woken_ = true;
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

    // Standard input is not the window; started from a menu it is empty.
    int readStdinByte() override {
        uint8_t byte = 0;
        ssize_t n;
        do n = ::read(STDIN_FILENO, &byte, 1);
        while (n < 0 && errno == EINTR);
        return n == 1 ? byte : -1;
    }

    // SDL is not shut down first: the end of the process closes the window.
    // An event that came during SDL's wait sends the window a wake-up message
    // on a connection of SDL's own, and a window destroyed before the server
    // takes that message gets an X error, on which Xlib ends the process with
    // status 1 whatever it was to end with.
    [[noreturn]] void exitProcess(int code) override {
        present();
        std::fflush(nullptr);
        _exit(code);
    }

protected:
    void pumpInput() override { takeEvents(); }

    void present() override {
        if (window_ == nullptr) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        if (surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
            surface_ = surface;
            surfaceWidth_ = surface->w;
            surfaceHeight_ = surface->h;
            whole_ = true;
        }
        if (!whole_ && screen().shownBy(shown_)) return;
        const cells::Grid& frame = screen().nextFrame();
        int first = frame.changedFirst, last = frame.changedLast;
        // The cursor's old cell and its new one.
        for (int row : {int(shown_.cursor.y), int(frame.cursor.y)}) {
            if (row < 0 || row >= frame.height) continue;
            if (first > last) first = last = row;
            first = std::min(first, row);
            last = std::max(last, row);
        }
        if (whole_) {
            first = 0;
            last = frame.height - 1;
        }
        paint(surface, frame, first, last);
        shown_.width = frame.width;
        shown_.height = frame.height;
        shown_.cursor = frame.cursor;
        shown_.cursorVisible = frame.cursorVisible;
        screen().frameShown();
        whole_ = false;
    }

private:
    void setIcon() {
        std::array<uint32_t, IconSize* IconSize> pixels = iconPixels();
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), IconSize, IconSize, 32, IconSize * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (icon == nullptr) return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }

    // Paints rows `first` to `last` (the whole window when whole_) and shows them.
    void paint(SDL_Surface* surface, const cells::Grid& frame, int first, int last) {
        // A window surface of another depth is painted through one of 32 bits.
        SDL_Surface* target = surface;
        if (surface->format->BytesPerPixel != 4) {
            if (shadow_ == nullptr || shadow_->w != surface->w || shadow_->h != surface->h) {
                SDL_FreeSurface(shadow_);
                shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
                if (shadow_ == nullptr) return;
            }
            target = shadow_;
        }
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
        Canvas canvas;
        canvas.pixels = static_cast<uint32_t*>(target->pixels);
        canvas.width = target->w;
        canvas.height = target->h;
        canvas.pitch = target->pitch / 4;
        for (size_t i = 0; i < consolePalette.size(); ++i) {
            const uint32_t rgb = consolePalette[i], flipped = ~rgb & 0xFFFFFF;
            canvas.colours[i] = SDL_MapRGB(target->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
            canvas.inverted[i] = SDL_MapRGB(target->format, Uint8(flipped >> 16), Uint8(flipped >> 8), Uint8(flipped));
        }
        const Placement placement = placeScreen(frame.width, frame.height, target->w, target->h);
        if (whole_) paintBorder(frame.width, frame.height, placement, canvas, canvas.colours[0]);
        paintRows(frame, first, last, placement, canvas);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

        SDL_Rect band{placement.x, placement.y + first * GlyphHeight * placement.scale,
                      frame.width * GlyphWidth * placement.scale, (last - first + 1) * GlyphHeight * placement.scale};
        if (whole_) band = {0, 0, surface->w, surface->h};
        if (target != surface) SDL_BlitSurface(shadow_, &band, surface, &band);
        SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }

    // Takes every event SDL has, without waiting.
    void takeEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) handle(event);
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(event.key);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        closeRequested();
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        releaseHeldKeys();
                        break;
                    default:
                        // Exposed, resized, shown again: drawn anew at the next present.
                        whole_ = true;
                        break;
                }
                break;
            case SDL_QUIT:
                // The session ends without a close of the window first.
                closeRequested();
            default:
                break;
        }
    }

    void key(const SDL_KeyboardEvent& sdl) {
        WindowKeyEvent windowKey;
        windowKey.scancode = uint16_t(sdl.keysym.scancode);
        windowKey.keycode = sdl.keysym.sym;
        windowKey.modifiers = sdl.keysym.mod;
        windowKey.down = sdl.state == SDL_PRESSED;
        windowKey.repeat = sdl.repeat != 0;
        if (windowKey.scancode < held_.size()) held_[windowKey.scancode] = windowKey.down;
        queue(windowKey);
    }

    void queue(const WindowKeyEvent& windowKey) {
        const std::optional<KeyEvent> console = consoleKeyEvent(windowKey);
        if (!console) return;
        if (processedInput_ && console->keyDown && console->character == 3) {
            // A console takes Ctrl+C out of the input; unanswered, it ends the
            // process as an interrupt ends it on a terminal.
            if (!cells::answerControlRequest(CtrlCEvent)) endBySignal(SIGINT);
            return;
        }
        InputEvent input;
        input.kind = InputEvent::Kind::Key;
        input.key = *console;
        events().push(input);
    }

    // SDL releases the keys held when the focus goes; any it missed are
    // released here, so that no key stays down.
    void releaseHeldKeys() {
        for (size_t position = 0; position < held_.size(); ++position) {
            if (!held_[position]) continue;
            held_[position] = false;
            WindowKeyEvent release;
            release.scancode = uint16_t(position);
            release.modifiers = uint16_t(SDL_GetModState());
            release.down = false;
            queue(release);
        }
    }

    // The close button: answered as a console answers its close request, then
    // the process ends as a closed terminal ends the terminal's.
    [[noreturn]] void closeRequested() {
        cells::answerControlRequest(CtrlCloseEvent);
        endBySignal(SIGHUP);
    }

    // As exitProcess, without shutting SDL down first.
    [[noreturn]] void endBySignal(int signalNumber) {
        std::fflush(nullptr);
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        _exit(128 + signalNumber);
    }

    SDL_AudioDeviceID startTone(unsigned frequency, unsigned durationMs) {
        finishClosing();
        if (!audioTried_) {
            audioTried_ = true;
            audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        }
        if (!audio_) return 0;
        SDL_AudioSpec wanted{};
        wanted.freq = ToneRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = ToneBufferSamples;
        SDL_AudioSpec obtained{};
        const SDL_AudioDeviceID device =
            SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) return 0;
        std::vector<int16_t> samples(toneLength(durationMs, unsigned(obtained.freq)));
        fillTone(samples, 0, frequency, unsigned(obtained.freq));
        SDL_QueueAudio(device, samples.data(), Uint32(samples.size() * sizeof(int16_t)));
        SDL_PauseAudioDevice(device, 0);
        return device;
    }

    // The device plays out what it still holds and closes on a thread of its
    // own: closing waits for its last buffers.
    void closeTone(SDL_AudioDeviceID device) {
        closer_ = std::thread([device] {
            for (int waited = 0; waited < DrainLimitMs && SDL_GetQueuedAudioSize(device) > 0; waited += DrainStepMs)
                SDL_Delay(DrainStepMs);
            SDL_CloseAudioDevice(device);
        });
    }

    void finishClosing() {
        if (closer_.joinable()) closer_.join();
    }

    void closeWindow() {
        finishClosing();
        if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
        shadow_ = nullptr;
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        surface_ = nullptr;
        if (initialised_) SDL_Quit();
        initialised_ = false;
    }

    static std::string displayNames() {
        std::string names;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            if (value == nullptr || *value == '\0') continue;
            names += (names.empty() ? "" : ", ") + std::string(name) + "=" + value;
        }
        return names;
    }

    const int columns_, rows_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* shadow_ = nullptr;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    // The next frame paints the whole window: it is new, resized or exposed.
    bool whole_ = true;
    // What the window shows: its size, the cursor and its visibility.
    cells::Grid shown_;
    bool initialised_ = false;
    Uint64 origin_ = 0;
    Uint32 wakeEvent_ = 0;
    std::atomic<bool> woken_{false};
    bool processedInput_ = false;
    std::array<bool, SDL_NUM_SCANCODES> held_{};
    bool audioTried_ = false;
    bool audio_ = false;
    std::thread closer_;
};

}  // namespace

std::unique_ptr<Platform> openWindowPlatform(std::string& error, int columns, int rows) {
    auto platform = std::make_unique<WindowPlatform>(columns, rows);
    if (!platform->open(error)) return nullptr;
    return platform;
}

}  // namespace quellivax::platform::window
