// The Win32 test program. Run with a group's name it starts itself again as a
// child with a console of its own and no window (or with none), its standard
// streams the console, files or no handle as the group wants; it shows the
// child's report as it comes and passes when the child's checks passed. The
// child writes each check to that report as it ends.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Checks.h"

namespace {

using quellivax::testing::win32::Checks;
using quellivax::testing::win32::Stopwatch;
using quellivax::testing::win32::Stream;

// A group's whole time; each step that could hang has a shorter limit of its own.
constexpr DWORD ChildTimeoutMs = 120000;
constexpr DWORD ReportLookMs = 100;

struct Group {
    const char* name;
    void (*run)(Checks&);  // null: the platform on the group's streams
    Stream input = Stream::Console;
    Stream output = Stream::Console;
    DWORD creation = CREATE_NO_WINDOW;
    DWORD passingStatus = 0;  // what a child that passed ends with
    const char* lastLine = "the child's checks are done, 0 failed";
};

using namespace quellivax::testing::win32;

const Group groups[] = {
    {"platform", checkPlatformOnConsole},
    {"redirected", nullptr, Stream::File, Stream::File},
    {"input-redirected", nullptr, Stream::File, Stream::Console},
    {"output-redirected", nullptr, Stream::Console, Stream::File},
    // No console and no standard handles, as a parent without a console that
    // passes none starts it. (Passed the invalid handle value instead, or
    // started without any, the child has null ones all the same under Wine.)
    {"missing", nullptr, Stream::None, Stream::None, DETACHED_PROCESS},
    {"scenarios", checkScenarios},
    {"robustness", checkRobustness},
    {"waits", checkWaits},
    // The platform's end: the status it is given, after the exit steps ran.
    {"exit", checkExit, Stream::Console, Stream::Console, CREATE_NO_WINDOW, ExitStatus,
     "ok: the exit steps ran before the process ended"},
};

const Group* findGroup(const std::string& name) {
    for (const Group& group : groups)
        if (name == group.name) return &group;
    return nullptr;
}

// Binary mode keeps carriage returns, so contents compare byte for byte. A file that cannot be
// opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return bool(file);
}

// The parent builds these paths and passes the report's on, since the child's process id would
// give another name. Process 1234 and group waits give quellivax-1234-waits-report.txt.
std::string tempPath(const std::string& group, const char* what) {
    char directory[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, directory);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small, so
    // both cases fall back to the current directory.
    std::string base = length > 0 && length < MAX_PATH ? std::string(directory, length) : std::string(".\\");
    return base + "quellivax-" + std::to_string(GetCurrentProcessId()) + "-" + group + "-" + what;
}

HANDLE openInheritable(const std::string& path, bool forWriting) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &security, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Shows the lines a child adds to its report, as they come.
class ReportReader {
public:
    explicit ReportReader(HANDLE file) : file_(file) {}
    void show() {
        char buffer[4096];
        DWORD read = 0;
        while (file_ != INVALID_HANDLE_VALUE && ReadFile(file_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            partial_.append(buffer, read);
            for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
                std::fwrite(partial_.data(), 1, end + 1, stdout);
                lastLine_ = partial_.substr(0, end);
                partial_.erase(0, end + 1);
            }
        }
        std::fflush(stdout);
    }
    // The rest, a line the child did not end among it.
    void finish() {
        show();
        if (partial_.empty()) return;
        std::printf("%s\n", partial_.c_str());
        lastLine_ = partial_;
        partial_.clear();
    }
    // The last whole line shown, without its line end (an unended rest if any).
    const std::string& lastLine() const { return lastLine_; }

private:
    HANDLE file_;
    std::string partial_;
    std::string lastLine_;
};

// The child's standard streams as the group wants them, made by the parent:
// files of the parent's, or null handles; a console stream is the child's own.
struct ChildStreams {
    std::string inPath, outPath;
    HANDLE in = nullptr, out = nullptr;
    ~ChildStreams() {
        if (in != nullptr && in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (out != nullptr && out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (!inPath.empty()) DeleteFileA(inPath.c_str());
        if (!outPath.empty()) DeleteFileA(outPath.c_str());
    }
    bool uses() const { return in != nullptr || out != nullptr || !inPath.empty(); }
};

bool makeStreams(const Group& group, ChildStreams& streams) {
    if (group.input == Stream::File) {
        streams.inPath = tempPath(group.name, "stdin.bin");
        if (!writeFile(streams.inPath, quellivax::testing::win32::RedirectedInput)) return false;
        streams.in = openInheritable(streams.inPath, false);
        if (streams.in == INVALID_HANDLE_VALUE) return false;
    }
    if (group.output == Stream::File) {
        streams.outPath = tempPath(group.name, "stdout.bin");
        streams.out = openInheritable(streams.outPath, true);
        if (streams.out == INVALID_HANDLE_VALUE) return false;
    }
    return true;
}

// Runs this program as `child <group> <report>`, showing its report as it
// comes; true when it passed.
bool runChild(const Group& group) {
    const std::string name = group.name;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string report = tempPath(name, "report.txt");
    std::string command = "\"" + std::string(self) + "\" child " + name + " \"" + report + "\"";

    // Made here, so that it is read from its start while the child appends.
    HANDLE reportFile =
        CreateFileA(report.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reportFile == INVALID_HANDLE_VALUE) {
        std::printf("%s: could not make the report file (error %lu)\n", name.c_str(), GetLastError());
        return false;
    }
    ReportReader reader(reportFile);

    ChildStreams streams;
    if (!makeStreams(group, streams)) {
        std::printf("%s: could not make the child's standard streams (error %lu)\n", name.c_str(), GetLastError());
        CloseHandle(reportFile);
        return false;
    }
    // A group with a stream of its own passes every handle: a console one as
    // null, which the child replaces with its console's.
    const bool passesHandles = group.input != Stream::Console || group.output != Stream::Console;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (passesHandles) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = streams.in;
        startup.hStdOutput = streams.out;
        startup.hStdError = startup.hStdOutput;
    }
    PROCESS_INFORMATION process{};
    std::string mutableCommand = command;
    BOOL started = CreateProcessA(nullptr, mutableCommand.data(), nullptr, nullptr, streams.uses() ? TRUE : FALSE,
                                  group.creation, nullptr, nullptr, &startup, &process);
    DWORD startError = GetLastError();
    if (!started) {
        std::printf("%s: could not start the child (error %lu)\n", name.c_str(), startError);
        CloseHandle(reportFile);
        DeleteFileA(report.c_str());
        return false;
    }
    bool passed = true;
    const Stopwatch clock;
    for (;;) {
        DWORD waited = WaitForSingleObject(process.hProcess, ReportLookMs);
        reader.show();
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_FAILED || clock.ms() >= ChildTimeoutMs) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
            if (waited == WAIT_FAILED)
                std::printf("%s: the wait for the child failed (error %lu)\n", name.c_str(), GetLastError());
            else
                std::printf("%s: the child did not finish within %lu ms\n", name.c_str(), ChildTimeoutMs);
            passed = false;
            break;
        }
    }
    reader.finish();
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(reportFile);

    if (code != group.passingStatus) {
        std::printf("%s: the child ended with %lu, not %lu: so many checks failed, or its end lost its status\n",
                    name.c_str(), code, group.passingStatus);
        passed = false;
    }
    if (reader.lastLine() != group.lastLine) {
        std::printf("%s: the child's last line is not \"%s\"\n", name.c_str(), group.lastLine);
        passed = false;
    }
    if (group.output == Stream::File) {
        std::string written = readFile(streams.outPath);
        if (written != quellivax::testing::win32::RedirectedOutput) {
            std::printf("%s: standard output held %zu bytes, not the %zu written\n", name.c_str(), written.size(),
                        quellivax::testing::win32::RedirectedOutput.size());
            passed = false;
        }
    }
    DeleteFileA(report.c_str());
    std::printf("%s: %s\n", name.c_str(), passed ? "passed" : "FAILED");
    return passed;
}

// A stream the group wants on the console, for a child given its streams: the
// child's own console's.
void takeConsoleStreams(Checks& checks, const Group& group) {
    if (group.input == Stream::Console && group.output == Stream::Console) return;
    const struct {
        Stream stream;
        DWORD which;
        const char* device;
    } streams[] = {{group.input, STD_INPUT_HANDLE, "CONIN$"}, {group.output, STD_OUTPUT_HANDLE, "CONOUT$"}};
    for (const auto& stream : streams) {
        if (stream.stream != Stream::Console) continue;
        HANDLE console = CreateFileA(stream.device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        checks.setUp(console != INVALID_HANDLE_VALUE, "CreateFileA of the console", stream.device);
        checks.setUp(SetStdHandle(stream.which, console), "SetStdHandle", stream.device);
    }
}

// The console a group needs is there: its console host started. A process
// that dies in Wine's own start-up, before any of its code runs, fails
// CreateProcessA with ERROR_INTERNAL_ERROR (1359); when it is the host of the
// child's console, the child has no console, and tells so before it checks
// anything (cmake/wine-run says why such starts failed).
bool hasItsConsole(const Group& group) {
    if (group.input != Stream::Console && group.output != Stream::Console) return true;
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return false;
    CloseHandle(console);
    return true;
}

int runGroupInChild(const std::string& name, const std::string& report) {
    Checks checks(report);
    checks.note("the child runs the group " + name);
    const Group* group = findGroup(name);
    if (group != nullptr && !hasItsConsole(*group)) {
        const DWORD error = GetLastError();
        checks.expect(false, "the child has no console (error " + std::to_string(error) +
                                 "): its console host did not start, and no check has run");
        return checks.failures();
    }
    if (group != nullptr) takeConsoleStreams(checks, *group);
    if (group == nullptr) {
        checks.expect(false, "no group called " + name);
    } else if (group->run != nullptr) {
        group->run(checks);
    } else {
        checkPlatformStreams(checks, group->input, group->output);
    }
    // Past this line only the process's own end is left: a child that stops
    // after it hangs in its exit, not in a check.
    checks.note("the child's checks are done, " + std::to_string(checks.failures()) + " failed");
    return checks.failures();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "child") == 0) return runGroupInChild(argv[2], argv[3]);
    const Group* group = argc == 2 ? findGroup(argv[1]) : nullptr;
    if (group == nullptr) {
        std::fprintf(stderr, "usage: win32_tests GROUP, one of:");
        for (const Group& each : groups) std::fprintf(stderr, " %s", each.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    return runChild(*group) ? 0 : 1;
}
