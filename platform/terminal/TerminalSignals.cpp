// The record of the terminal that signals give back, and the process's own
// signal handlers and close-request thread over it.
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
//   SIGWINCH: noted; the platform reads the new size before its next frame,
//     and a program blocked in a wait is woken to draw it (so is one resumed).
// An interrupt, a quit, a hang-up, a termination or a suspend that the
// parent left ignored (nohup, a shell's background job, a runner without job
// control) stays ignored: the game goes on as the parent asked.
// Once a closing signal (an interrupt, a quit, a hang-up, a termination, a
// crash) has begun the process's end, nothing takes the terminal again: not
// a continue, not the end of a suspend, not a frame. One whose handler writes
// to the terminal that comes while a frame is written is answered once the
// frame is out (frameBegins).
#include "platform/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "SystemPoll.h"
#include "platform/Platform.h"
#include "platform/cells/CellConsole.h"

namespace quellivax::platform::terminal {

namespace {

// How long the release bytes wait for a terminal that has stopped reading.
constexpr int64_t ReleaseWaitMs = 200;
// How long a close request waits for a frame in progress to end.
constexpr auto FrameWaitOnClose = std::chrono::milliseconds(1000);
// How long a closing waits for a continue that takes the terminal again on
// another thread, a matter of microseconds unless that thread is held up.
constexpr int TakingWaitMs = 1000;
// The signals whose handlers write to the terminal (signalsThatWrite).
constexpr int WritingSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM};
// The close-request thread needs little: a small stack, so that it can be had
// under tight memory limits.
constexpr size_t CloseThreadStack = 256 * 1024;

int64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes what the terminal takes within ReleaseWaitMs; the descriptor is a
// non-blocking one of our own when it could be had. Async-signal-safe.
void writeWithinWait(int fd, const char* bytes, size_t count, PollFunction poll) {
    const int64_t deadline = monotonicMs() + ReleaseWaitMs;
    bool bySelect = false;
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
            // A terminal that is gone takes nothing more.
            if (!waitWritable(fd, int(left), poll, bySelect)) return;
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

// Whether the process started with the signal ignored.
bool ignoredFromTheStart(int signalNumber) {
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The handler, unless the signal came ignored.
void answerUnlessIgnored(int signalNumber, void (*handler)(int), int flags) {
    if (!ignoredFromTheStart(signalNumber)) installHandler(signalNumber, handler, flags);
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

// The process's own record, which its signal handlers work on.
class ProcessSignals final : public TerminalSignals {
public:
    // Installs the handlers and starts the close-request thread, once.
    void answer();
    bool closeThreadRuns() const { return closeThread_; }
    void requestClose() override;

private:
    bool startCloseThread();

    static void onResize(int);
    static void onContinue(int);
    static void onFatalSignal(int signalNumber);
    static void onSuspend(int);
    static void onCloseSignal(int signalNumber);
    [[noreturn]] static void endAfterCloseRequest(int signalNumber);
    static void* closeRequestThread(void*);
    static void restoreAtExit();

    bool answered_ = false;
    // Set while the suspend handler stops the process: the continue handler
    // then leaves the terminal to it, so that a SIGCONT that comes in between
    // cannot make the terminal raw again before the stop.
    volatile sig_atomic_t suspending_ = 0;
    int closePipe_[2]{-1, -1};
    std::atomic<bool> closeThread_{false};
};

ProcessSignals own;

void ProcessSignals::onResize(int) {
    int saved = errno;
    own.noteResized();
    errno = saved;
}

void ProcessSignals::onContinue(int) {
    int saved = errno;
    if (own.suspending_ == 0) own.takeTerminalAgain();
    errno = saved;
}

void ProcessSignals::onFatalSignal(int signalNumber) {
    int saved = errno;
    if (own.deferToFrame(signalNumber)) {
        // Answered at the frame's end, by this handler: it stays for that
        // delivery (SA_RESETHAND took it for this one).
        installHandler(signalNumber, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
        errno = saved;
        return;
    }
    own.beginClosing();
    raise(signalNumber);
    errno = saved;
}

void ProcessSignals::onSuspend(int) {
    int saved = errno;
    if (own.deferToFrame(SIGTSTP)) {
        errno = saved;
        return;
    }
    own.suspending_ = 1;
    own.giveTerminalBack();
    restoreDefaultAction(SIGTSTP);
    raise(SIGTSTP);
    // Running again.
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    own.suspending_ = 0;
    own.takeTerminalAgain();
    errno = saved;
}

// Hang-up and termination: the close request goes to the thread.
void ProcessSignals::onCloseSignal(int signalNumber) {
    int saved = errno;
    uint8_t byte = uint8_t(signalNumber);
    // A full pipe already holds a request; nothing more to do.
    [[maybe_unused]] ssize_t n = ::write(own.closePipe_[1], &byte, 1);
    errno = saved;
}

// As a console process ends after its close request: the terminal back, then
// the signal's own default action, raised in this thread, where it is the
// only signal not blocked.
void ProcessSignals::endAfterCloseRequest(int signalNumber) {
    own.closing_ = true;
    // Taken and never given back, so that no frame follows the release bytes.
    // A frame that waits for a terminal which stopped reading gives up once
    // it sees `closing`; one that does not is not waited for without bound.
    [[maybe_unused]] bool locked = own.frameLock().try_lock_for(FrameWaitOnClose);
    own.beginClosing();
    restoreDefaultAction(signalNumber);
    raise(signalNumber);
    // A signal whose default is to ignore it (none of ours) ends it so.
    _exit(128 + signalNumber);
}

void* ProcessSignals::closeRequestThread(void*) {
    while (true) {
        uint8_t byte = 0;
        ssize_t n = ::read(own.closePipe_[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        cells::answerControlRequest(CtrlCloseEvent);
        endAfterCloseRequest(byte);
    }
}

bool ProcessSignals::startCloseThread() {
    if (pipe(closePipe_) != 0) return false;
    for (int& end : closePipe_) end = aboveStandardStreams(end);
    if (closePipe_[0] < 0 || closePipe_[1] < 0) return false;
    fcntl(closePipe_[1], F_SETFL, O_NONBLOCK);
    fcntl(closePipe_[0], F_SETFD, FD_CLOEXEC);
    fcntl(closePipe_[1], F_SETFD, FD_CLOEXEC);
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
        close(closePipe_[0]);
        close(closePipe_[1]);
        closePipe_[0] = closePipe_[1] = -1;
    }
    return started;
}

void ProcessSignals::restoreAtExit() { own.giveTerminalBack(); }

void ProcessSignals::answer() {
    if (answered_) return;
    answered_ = true;
    // A closed pipe makes writes fail instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    installHandler(SIGWINCH, onResize, SA_RESTART);
    installHandler(SIGCONT, onContinue, SA_RESTART);
    answerUnlessIgnored(SIGTSTP, onSuspend, SA_RESTART);
    for (int ending : {SIGINT, SIGQUIT}) answerUnlessIgnored(ending, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
    // A crash is answered whatever the parent set: its default ends the
    // process all the same.
    for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        installHandler(crash, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
    closeThread_ = startCloseThread();
    for (int close : {SIGHUP, SIGTERM}) {
        if (closeThread_) {
            answerUnlessIgnored(close, onCloseSignal, SA_RESTART);
        } else {
            answerUnlessIgnored(close, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
        }
    }
    std::atexit(restoreAtExit);
}

void ProcessSignals::requestClose() {
    if (closeThread_) {
        onCloseSignal(SIGHUP);
        return;
    }
    // Without the thread the request is answered here, on the program's
    // thread, where the handler may take its lock.
    cells::answerControlRequest(CtrlCloseEvent);
    beginClosing();
    restoreDefaultAction(SIGHUP);
    raise(SIGHUP);
}

}  // namespace

void TerminalSignals::noteModes(int inputFd, const termios& original, const termios& raw) {
    inputFd_ = inputFd;
    original_ = original;
    raw_ = raw;
    haveMode_ = true;
}

void TerminalSignals::noteOutput(int outputFd) { outputFd_ = outputFd; }

void TerminalSignals::noteRelease(std::string_view bytes) {
    int next = releaseIndex_.load() == 0 ? 1 : 0;
    size_t length = std::min(bytes.size(), sizeof release_[next]);
    std::memcpy(release_[next], bytes.data(), length);
    releaseLength_[next] = int(length);
    releaseIndex_ = next;
}

void TerminalSignals::noteWakePipe(int writeFd) { wakeFd_ = writeFd; }

void TerminalSignals::notePoll(int (*poll)(pollfd* fds, nfds_t count, int timeoutMs)) { poll_ = poll; }

void TerminalSignals::noteResized() {
    resized_ = true;
    wakeProgram();
}

bool TerminalSignals::takeResized() { return resized_.exchange(false); }

bool TerminalSignals::takeContinued() { return continued_.exchange(false); }

void TerminalSignals::giveTerminalBack() {
    int index = releaseIndex_.load();
    int fd = outputFd_.load();
    if (index >= 0 && fd >= 0) writeWithinWait(fd, release_[index], size_t(releaseLength_[index].load()), poll_.load());
    if (haveMode_) tcsetattr(inputFd_, TCSANOW, &original_);
}

bool TerminalSignals::deferToFrame(int signalNumber) {
    if (!framing_ ||
        std::find(std::begin(WritingSignals), std::end(WritingSignals), signalNumber) == std::end(WritingSignals))
        return false;
    deferred_.fetch_or(uint32_t(1) << signalNumber);
    return true;
}

void TerminalSignals::frameEnds() {
    framing_ = false;
    uint32_t noted = deferred_.exchange(0);
    for (int signalNumber = 1; noted != 0; ++signalNumber) {
        const uint32_t bit = uint32_t(1) << signalNumber;
        if ((noted & bit) == 0) continue;
        noted &= ~bit;
        raise(signalNumber);
    }
}

void TerminalSignals::forgetTerminal() {
    releaseIndex_ = -1;
    haveMode_ = false;
}

void TerminalSignals::wakeProgram() {
    int fd = wakeFd_.load();
    char byte = 'r';
    if (fd >= 0) {
        // A full pipe already holds a byte that wakes it.
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
}

// A continue may come after a closing signal (a sanitizer's runtime acts on a
// signal raised in a handler late) or while the close-request thread gives
// the terminal back. Each says what it is doing before it looks at what the
// other does: a continue that sees no closing takes the mode, and a closing
// that sees it at it waits for it to end before giving the mode back.
void TerminalSignals::beginClosing() {
    closing_ = true;
    for (int waited = 0; taking_ && waited < TakingWaitMs; ++waited) {
        const timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
    }
    giveTerminalBack();
}

void TerminalSignals::takeTerminalAgain() {
    // No closing on this thread comes in the middle: it would wait for this.
    sigset_t closingSignals = signalsThatWrite(), previous;
    pthread_sigmask(SIG_BLOCK, &closingSignals, &previous);
    taking_ = true;
    const bool closing = closing_;
    if (!closing && haveMode_) tcsetattr(inputFd_, TCSANOW, &raw_);
    taking_ = false;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (closing) return;
    continued_ = true;
    wakeProgram();
}

TerminalSignals& processSignals() {
    own.answer();
    return own;
}

bool closeThreadRuns() { return own.closeThreadRuns(); }

sigset_t signalsThatWrite() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : WritingSignals) sigaddset(&set, signalNumber);
    return set;
}

int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

}  // namespace quellivax::platform::terminal
