// Measures a program's window from outside, through the X server, for
// bench/window.py: the time from its start to its first frame (the first
// pixel that is not black), its wake-ups a second while it waits at its
// prompt, the time from a key sent (XTest) to the screen's change, and its
// wake-ups a tick while the factory works (each tick one change of the
// screen). Prints one line a figure: "start_ms 12.3 ...", "idle_per_s 0.1",
// "key_ms 1.2 ...", "tick_wakeups 2 3 ...".
// Usage: window_probe TITLE STARTS IDLE_SECONDS KEYS TICKS -- PROGRAM [ARG...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "window_probe: %s\n", why.c_str());
    std::exit(1);
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class Probe {
public:
    Probe(const char* title, char** argv) : title_(title), argv_(argv) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) die("no X server at DISPLAY");
    }
    ~Probe() {
        stop();
        XCloseDisplay(display_);
    }

    void start() {
        if (posix_spawn(&pid_, argv_[0], nullptr, nullptr, argv_, environ) != 0) die("cannot start the program");
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        // Its window gone before the next start looks for one.
        while (find() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The program's mapped top-level window, 0 while there is none.
    Window find() {
        Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                if (title_ == name && XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    Box box(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    // What the screen shows of `box`, 0xRRGGBB.
    std::vector<uint32_t> read(const Box& b) {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), b.x, b.y, unsigned(b.width),
                                  unsigned(b.height), AllPlanes, ZPixmap);
        if (image == nullptr) return pixels;
        pixels.resize(size_t(b.width) * size_t(b.height));
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                pixels[size_t(y * b.width + x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixels;
    }

    // Milliseconds from the start to the first pixel that is not black.
    double timeToFirstFrame() {
        const auto begin = Clock::now();
        start();
        Window window = 0;
        while (true) {
            if (msSince(begin) > 10000) die("no first frame within 10 s");
            if (window == 0) window = find();
            if (window != 0) {
                for (uint32_t pixel : read(box(window)))
                    if (pixel != 0) return msSince(begin);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Waits until the window's picture has not changed for `quietMs`.
    std::vector<uint32_t> settle(Window window, int quietMs) {
        std::vector<uint32_t> last = read(box(window));
        auto since = Clock::now();
        const auto begin = Clock::now();
        while (msSince(since) < quietMs) {
            if (msSince(begin) > 10000) die("the window did not settle within 10 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::vector<uint32_t> now = read(box(window));
            if (now != last) {
                last = std::move(now);
                since = Clock::now();
            }
        }
        return last;
    }

    // Each thread's voluntary context switches, by thread: a thread's count
    // leaves /proc with it, so a span's wake-ups are summed thread by thread
    // from samples taken while it lasts (those of a thread's last moments
    // before it ends are missed: a lower bound).
    std::map<long, long> threadWakeups() {
        std::map<long, long> counts;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr) die("the program has ended");
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream status(tasks + "/" + entry->d_name + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    counts[std::atol(entry->d_name)] = std::atol(line.c_str() + 24);
        }
        closedir(dir);
        return counts;
    }

    long wakeups() {
        long total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr) die("the program has ended");
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream status(tasks + "/" + entry->d_name + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
        }
        closedir(dir);
        return total;
    }

    void tap(KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }
    void type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) tap(*c == '\r' ? XK_Return : KeySym(*c));
    }

private:
    std::string title_;
    char** argv_;
    Display* display_ = nullptr;
    pid_t pid_ = -1;
};

// The smallest box holding every pixel where the two pictures differ.
Box difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Box& whole) {
    int left = whole.width, top = whole.height, right = -1, bottom = -1;
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
            if (a[size_t(y * whole.width + x)] != b[size_t(y * whole.width + x)]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {whole.x + left, whole.y + top, right - left + 1, bottom - top + 1};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8 || std::strcmp(argv[6], "--") != 0)
        die("usage: window_probe TITLE STARTS IDLE_SECONDS KEYS TICKS -- PROGRAM [ARG...]");
    const int starts = std::atoi(argv[2]), keys = std::atoi(argv[4]), ticks = std::atoi(argv[5]);
    const double idleSeconds = std::atof(argv[3]);
    Probe probe(argv[1], argv + 7);

    if (starts > 0) {
        std::printf("start_ms");
        for (int i = 0; i < starts; ++i) {
            std::printf(" %.1f", probe.timeToFirstFrame());
            probe.stop();
        }
        std::printf("\n");
    }

    probe.start();
    Window window = 0;
    for (const auto begin = Clock::now(); window == 0; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        if (msSince(begin) > 10000) die("no window within 10 s");
        window = probe.find();
    }
    const Box whole = probe.box(window);
    std::vector<uint32_t> before = probe.settle(window, 500);

    if (idleSeconds > 0) {
        const long first = probe.wakeups();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        std::printf("idle_per_s %.2f\n", double(probe.wakeups() - first) / idleSeconds);
    }

    if (keys > 0) {
        // The first digit shows where the echo goes; the rest are timed
        // there, a digit and Backspace by turns.
        probe.tap(XK_1);
        std::vector<uint32_t> after = probe.settle(window, 200);
        Box echo = difference(before, after, whole);
        if (echo.width == 0) die("a digit typed at the prompt changed nothing");
        // The cell beyond, where the cursor goes.
        echo.width = std::min(echo.width * 3, whole.x + whole.width - echo.x);
        std::printf("key_ms");
        std::vector<uint32_t> shown = probe.read(echo);
        for (int i = 0; i < keys; ++i) {
            const auto sent = Clock::now();
            probe.tap(i % 2 == 0 ? XK_BackSpace : XK_1);
            std::vector<uint32_t> now;
            do {
                if (msSince(sent) > 2000) die("a key typed at the prompt did not show within 2 s");
                now = probe.read(echo);
            } while (now == shown);
            std::printf(" %.2f", msSince(sent));
            shown = std::move(now);
            // The frame finished before the next key.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            shown = probe.read(echo);
        }
        std::printf("\n");
        if (keys % 2 == 0) probe.tap(XK_BackSpace);  // the line empty again
        probe.settle(window, 200);
    }

    if (ticks > 0) {
        // A speed and the start; each tick changes the screen once.
        probe.type("5\rs\r");
        std::vector<uint32_t> last = probe.read(whole);
        // Samples of each thread's wake-ups, the highest seen of each.
        std::map<long, long> peak, first;
        auto sample = [&] {
            for (const auto& [thread, count] : probe.threadWakeups()) peak[thread] = std::max(peak[thread], count);
        };
        auto changes = [&](int count) {
            for (int seen = 0; seen < count;) {
                auto looked = Clock::now();
                while (msSince(looked) < 100) {
                    sample();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                std::vector<uint32_t> now = probe.read(whole);
                if (now != last) {
                    ++seen;
                    last = std::move(now);
                }
            }
        };
        changes(2);  // the working screen, then the first tick
        std::printf("tick_wakeups");
        for (int i = 0; i < ticks; ++i) {
            sample();
            first = peak;
            changes(1);
            long total = 0;
            for (const auto& [thread, count] : peak) total += count - (first.count(thread) ? first[thread] : 0);
            std::printf(" %ld", total);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
}
