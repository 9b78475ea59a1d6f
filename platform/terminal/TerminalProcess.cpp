// The process's hold on its terminal: modes, goodbye bytes, signal handlers
// and the close-request thread.
//
// Signals and what becomes of them:
//   SIGINT, SIGQUIT and the crash signals: the terminal back, then the
//     signal's default action (the handler is for one delivery, SA_RESETHAND).
//   SIGTSTP: the terminal back, the process stops; when it runs again the
//     terminal's mode is taken again and the screen drawn anew.
//   SIGCONT: after a stop that was not ours (SIGSTOP), the same.
//   SIGHUP, SIGTERM: the console's close request, answered on a thread of our
//     own (the control handler takes a lock, which a handler must not); then
//     the terminal back and the signal's default action, as a console process
//     ends after its close request.
//   SIGWINCH: noted; the next look at the screen reads the new size, and a
//     program blocked in a wait is woken to draw it (so is one resumed).
#include "TerminalProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace quellivax::platform::terminal {

namespace {

// How long the goodbye waits for a terminal that has stopped reading.
constexpr int64_t GoodbyeWaitMs = 200;
// How long a close request waits for a frame in progress to end.
constexpr auto FrameWaitOnClose = std::chrono::milliseconds(1000);
// The close-request thread needs little: a small stack, so that it can be had
// under tight memory limits.
constexpr size_t CloseThreadStack = 256 * 1024;

// What the handlers read: plain data and lock-free atomics only.
struct Hold {
    bool held = false;
    int inputFd = -1;
    std::atomic<int> outputFd{-1};
    std::atomic<bool> haveMode{false};
    termios original{};
    termios raw{};
    // The goodbye bytes, double-buffered so that a handler never reads a
    // half-written copy.
    char goodbye[2][64]{};
    std::atomic<int> goodbyeLength[2]{};
    std::atomic<int> goodbyeIndex{-1};
    std::atomic<bool> resized{false};
    std::atomic<bool> continued{false};
    std::atomic<bool> closing{false};
    // Set while the suspend handler stops the process: the continue handler
    // then leaves the terminal to it, so that a SIGCONT that comes in between
    // cannot make the terminal raw again before the stop.
    volatile sig_atomic_t suspending = 0;
    int closePipe[2]{-1, -1};
    std::atomic<int> wakeFd{-1};
    std::atomic<bool> closeThread{false};
    std::atomic<ControlHandler> handler{nullptr};
};
Hold hold;
std::timed_mutex frameWrite;

int64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes what the terminal takes within GoodbyeWaitMs; the descriptor is a
// non-blocking one of our own when it could be had. Async-signal-safe.
void writeWithinWait(int fd, const char* bytes, size_t count) {
    const int64_t deadline = monotonicMs() + GoodbyeWaitMs;
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int64_t left = deadline - monotonicMs();
            if (left <= 0) return;
            pollfd ready{fd, POLLOUT, 0};
            // A terminal that is gone takes nothing more.
            if (poll(&ready, 1, int(left)) > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
            continue;
        }
        return;
    }
}

void installHandler(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

// The signal's default action, unblocked for the calling thread, so that
// raising it now takes effect. Async-signal-safe.
void restoreDefaultAction(int signalNumber) {
    installHandler(signalNumber, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Wakes a program blocked in a wait. Async-signal-safe.
void wakeProgram() {
    int fd = hold.wakeFd.load();
    char byte = 'r';
    if (fd >= 0) {
        // A full pipe already holds a byte that wakes it.
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
}

void takeTerminalAgain() {
    if (hold.haveMode) tcsetattr(hold.inputFd, TCSANOW, &hold.raw);
    hold.continued = true;
    wakeProgram();
}

void onResize(int) {
    int saved = errno;
    hold.resized = true;
    wakeProgram();
    errno = saved;
}

void onContinue(int) {
    int saved = errno;
    if (hold.suspending == 0) takeTerminalAgain();
    errno = saved;
}

void onFatalSignal(int signalNumber) {
    int saved = errno;
    hold.closing = true;
    giveTerminalBack();
    raise(signalNumber);
    errno = saved;
}

void onSuspend(int) {
    int saved = errno;
    hold.suspending = 1;
    giveTerminalBack();
    restoreDefaultAction(SIGTSTP);
    raise(SIGTSTP);
    // Running again.
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    hold.suspending = 0;
    takeTerminalAgain();
    errno = saved;
}

// Hang-up and termination: the close request goes to the thread.
void onCloseSignal(int signalNumber) {
    int saved = errno;
    uint8_t byte = uint8_t(signalNumber);
    // A full pipe already holds a request; nothing more to do.
    [[maybe_unused]] ssize_t n = ::write(hold.closePipe[1], &byte, 1);
    errno = saved;
}

// As a console process ends after its close request: the terminal back, then
// the signal's own default action, raised in this thread, where it is the
// only signal not blocked.
[[noreturn]] void endAfterCloseRequest(int signalNumber) {
    hold.closing = true;
    // Taken and never given back, so that no frame follows the goodbye. A
    // frame that waits for a terminal which stopped reading gives up once it
    // sees `closing`; one that does not is not waited for without bound.
    [[maybe_unused]] bool locked = frameWrite.try_lock_for(FrameWaitOnClose);
    giveTerminalBack();
    restoreDefaultAction(signalNumber);
    raise(signalNumber);
    // A signal whose default is to ignore it (none of ours) ends it so.
    _exit(128 + signalNumber);
}

void* closeRequestThread(void*) {
    while (true) {
        uint8_t byte = 0;
        ssize_t n = ::read(hold.closePipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        if (ControlHandler handler = hold.handler.load()) handler(CtrlCloseEvent);
        endAfterCloseRequest(byte);
    }
}

bool startCloseThread() {
    if (pipe(hold.closePipe) != 0) return false;
    for (int& end : hold.closePipe) end = aboveStandardStreams(end);
    if (hold.closePipe[0] < 0 || hold.closePipe[1] < 0) return false;
    fcntl(hold.closePipe[1], F_SETFL, O_NONBLOCK);
    fcntl(hold.closePipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(hold.closePipe[1], F_SETFD, FD_CLOEXEC);
    // The thread is born with every signal blocked: they all go to the
    // program's thread, whose handlers never write inside a frame.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, CloseThreadStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, closeRequestThread, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        close(hold.closePipe[0]);
        close(hold.closePipe[1]);
        hold.closePipe[0] = hold.closePipe[1] = -1;
    }
    return started;
}

void restoreAtExit() { giveTerminalBack(); }

}  // namespace

void holdProcess() {
    if (hold.held) return;
    hold.held = true;
    // A closed pipe makes writes fail instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    installHandler(SIGWINCH, onResize, SA_RESTART);
    installHandler(SIGCONT, onContinue, SA_RESTART);
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    for (int fatal : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        installHandler(fatal, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
    hold.closeThread = startCloseThread();
    for (int close : {SIGHUP, SIGTERM}) {
        if (hold.closeThread) {
            installHandler(close, onCloseSignal, SA_RESTART);
        } else {
            installHandler(close, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
        }
    }
    std::atexit(restoreAtExit);
}

bool closeThreadRuns() { return hold.closeThread; }

int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

void noteModes(int inputFd, const termios& original, const termios& raw) {
    hold.inputFd = inputFd;
    hold.original = original;
    hold.raw = raw;
    hold.haveMode = true;
}

void noteOutput(int outputFd) { hold.outputFd = outputFd; }

void noteGoodbye(std::string_view bytes) {
    int next = hold.goodbyeIndex.load() == 0 ? 1 : 0;
    size_t length = std::min(bytes.size(), sizeof hold.goodbye[next]);
    std::memcpy(hold.goodbye[next], bytes.data(), length);
    hold.goodbyeLength[next] = int(length);
    hold.goodbyeIndex = next;
}

void noteWakePipe(int writeFd) { hold.wakeFd = writeFd; }

void noteControlHandler(ControlHandler handler) { hold.handler = handler; }

ControlHandler controlHandler() { return hold.handler.load(); }

void giveTerminalBack() {
    int index = hold.goodbyeIndex.load();
    int fd = hold.outputFd.load();
    if (index >= 0 && fd >= 0) writeWithinWait(fd, hold.goodbye[index], size_t(hold.goodbyeLength[index].load()));
    if (hold.haveMode) tcsetattr(hold.inputFd, TCSANOW, &hold.original);
}

void forgetTerminal() {
    hold.goodbyeIndex = -1;
    hold.haveMode = false;
}

std::timed_mutex& frameLock() { return frameWrite; }

sigset_t signalsThatWrite() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM}) sigaddset(&set, signalNumber);
    return set;
}

bool takeResized() { return hold.resized.exchange(false); }

bool takeContinued() { return hold.continued.exchange(false); }

bool closing() { return hold.closing; }

void requestClose() {
    if (hold.closeThread) {
        onCloseSignal(SIGHUP);
        return;
    }
    // Without the thread the request is answered here, on the program's
    // thread, where the handler may take its lock.
    if (ControlHandler handler = hold.handler.load()) handler(CtrlCloseEvent);
    hold.closing = true;
    giveTerminalBack();
    restoreDefaultAction(SIGHUP);
    raise(SIGHUP);
}

}  // namespace quellivax::platform::terminal
