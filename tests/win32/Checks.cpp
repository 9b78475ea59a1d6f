// The child's report, written line by line as its checks end, and the time
// limits of the steps that could hang.
#include "Checks.h"

#include <utility>

namespace quellivax::testing::win32 {

namespace {

// A whole check: its steps' own limits are shorter.
constexpr DWORD CheckLimitMs = 60000;

}  // namespace

Checks::Checks(const std::string& path) {
    InitializeCriticalSection(&lock_);
    // Shared for reading: the parent reads the lines while they come.
    file_ = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Checks::~Checks() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    DeleteCriticalSection(&lock_);
}

void Checks::note(const std::string& line) {
    std::string text = line + "\n";
    EnterCriticalSection(&lock_);
    DWORD written = 0;
    if (file_ != INVALID_HANDLE_VALUE) WriteFile(file_, text.data(), DWORD(text.size()), &written, nullptr);
    LeaveCriticalSection(&lock_);
}

void Checks::expect(bool ok, const std::string& what) {
    if (!ok) ++failures_;
    note((ok ? "ok: " : "FAILED: ") + what);
}

void Checks::expectEqual(const std::string& expected, const std::string& got, const std::string& what) {
    if (expected == got) return note("ok: " + what);
    ++failures_;
    note("FAILED: " + what + "\n--- expected\n" + expected + "\n--- got\n" + got + "\n---");
}

bool Checks::setUp(BOOL done, const char* call, const std::string& context) {
    // Taken first, before anything here can change it.
    const DWORD error = GetLastError();
    if (done) return true;
    ++failures_;
    note("FAILED: set-up" + (context.empty() ? "" : " of " + context) + ": " + call + " was refused (error " +
         std::to_string(error) + ")");
    return false;
}

void Checks::abandon(const std::string& what) {
    ++failures_;
    note("FAILED: " + what);
    TerminateProcess(GetCurrentProcess(), UINT(failures_.load()));
    // TerminateProcess of the process itself does not return; should it, the
    // process still ends here.
    ExitProcess(UINT(failures_.load()));
}

Bound::Bound(Checks& checks, std::string what, DWORD limitMs)
    : checks_(checks), what_(std::move(what)), limitMs_(limitMs) {
    ended_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (ended_ != nullptr) watcher_ = CreateThread(nullptr, 0, &Bound::watch, this, 0, nullptr);
    if (watcher_ == nullptr) checks_.abandon("no thread could watch the time of " + what_);
}

Bound::~Bound() {
    SetEvent(ended_);
    // The watcher ends at once now, unless it is ending the process.
    if (WaitForSingleObject(watcher_, DefaultLimitMs) != WAIT_OBJECT_0)
        checks_.abandon("the watcher of " + what_ + " did not end within " + std::to_string(DefaultLimitMs) + " ms");
    CloseHandle(watcher_);
    CloseHandle(ended_);
}

DWORD WINAPI Bound::watch(void* self) {
    auto& bound = *static_cast<Bound*>(self);
    if (WaitForSingleObject(bound.ended_, bound.limitMs_) == WAIT_TIMEOUT)
        bound.checks_.abandon(bound.what_ + " did not end within " + std::to_string(bound.limitMs_) + " ms");
    return 0;
}

void runChecks(Checks& checks, platform::Platform& platform, std::initializer_list<NamedCheck> list) {
    for (const NamedCheck& check : list) {
        Bound bound(checks, check.name, CheckLimitMs);
        check.run(checks, platform);
    }
}

namespace {

int64_t counterNow() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t counterFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

}  // namespace

void Stopwatch::restart() { start_ = counterNow(); }

DWORD Stopwatch::ms() const { return DWORD((counterNow() - start_) * 1000 / counterFrequency()); }

std::string tookText(DWORD ms) { return " (took " + std::to_string(ms) + " ms)"; }

}  // namespace quellivax::testing::win32
