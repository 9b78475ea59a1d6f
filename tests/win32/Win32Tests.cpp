// The Win32 test program. Run with a group's name it starts itself again as a
// child with a console of its own and no window (standard streams redirected to
// files for the "redirected" group), shows the child's report as it comes, and
// passes when the child's checks passed; the child writes each check to that
// report as it ends.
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

// A group's whole time; each step that could hang has a shorter limit of its own.
constexpr DWORD ChildTimeoutMs = 120000;
constexpr DWORD ReportLookMs = 100;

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

std::string tempPath(const std::string& group, const char* what) {
    char directory[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, directory);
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
            size_t end = partial_.rfind('\n');
            if (end == std::string::npos) continue;
            std::fwrite(partial_.data(), 1, end + 1, stdout);
            partial_.erase(0, end + 1);
        }
        std::fflush(stdout);
    }
    // The rest, a line the child did not end among it.
    void finish() {
        show();
        if (!partial_.empty()) std::printf("%s\n", partial_.c_str());
        partial_.clear();
    }

private:
    HANDLE file_;
    std::string partial_;
};

// Runs this program as `child <group> <report>`, showing its report as it
// comes; true when it ended with 0.
bool runChild(const std::string& group, bool redirected) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string report = tempPath(group, "report.txt");
    std::string inPath = tempPath(group, "stdin.bin"), outPath = tempPath(group, "stdout.bin");
    std::string command = "\"" + std::string(self) + "\" child " + group + " \"" + report + "\"";

    // Made here, so that it is read from its start while the child appends.
    HANDLE reportFile =
        CreateFileA(report.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reportFile == INVALID_HANDLE_VALUE) {
        std::printf("%s: could not make the report file (error %lu)\n", group.c_str(), GetLastError());
        return false;
    }
    ReportReader reader(reportFile);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
    if (redirected) {
        in = writeFile(inPath, quellivax::testing::win32::RedirectedInput) ? openInheritable(inPath, false)
                                                                           : INVALID_HANDLE_VALUE;
        out = openInheritable(outPath, true);
        if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
            std::printf("%s: could not make the child's standard streams (error %lu)\n", group.c_str(), GetLastError());
            if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
            if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
            CloseHandle(reportFile);
            return false;
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = out;
    }
    PROCESS_INFORMATION process{};
    std::string mutableCommand = command;
    BOOL started = CreateProcessA(nullptr, mutableCommand.data(), nullptr, nullptr, redirected ? TRUE : FALSE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    DWORD startError = GetLastError();
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!started) {
        std::printf("%s: could not start the child (error %lu)\n", group.c_str(), startError);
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
                std::printf("%s: the wait for the child failed (error %lu)\n", group.c_str(), GetLastError());
            else
                std::printf("%s: the child did not finish within %lu ms\n", group.c_str(), ChildTimeoutMs);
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

    if (code != 0) {
        std::printf("%s: the child reported %lu failed check(s)\n", group.c_str(), code);
        passed = false;
    }
    if (redirected) {
        std::string written = readFile(outPath);
        if (written != quellivax::testing::win32::RedirectedOutput) {
            std::printf("%s: standard output held %zu bytes, not the %zu written\n", group.c_str(), written.size(),
                        quellivax::testing::win32::RedirectedOutput.size());
            passed = false;
        }
        DeleteFileA(inPath.c_str());
        DeleteFileA(outPath.c_str());
    }
    DeleteFileA(report.c_str());
    std::printf("%s: %s\n", group.c_str(), passed ? "passed" : "FAILED");
    return passed;
}

int runGroupInChild(const std::string& group, const std::string& report) {
    Checks checks(report);
    checks.note("the child runs the group " + group);
    if (group == "platform")
        quellivax::testing::win32::checkPlatformOnConsole(checks);
    else if (group == "redirected")
        quellivax::testing::win32::checkPlatformRedirected(checks);
    else if (group == "scenarios")
        quellivax::testing::win32::checkScenarios(checks);
    else if (group == "robustness")
        quellivax::testing::win32::checkRobustness(checks);
    else if (group == "waits")
        quellivax::testing::win32::checkWaits(checks);
    else
        checks.expect(false, "no group called " + group);
    return checks.failures();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "child") == 0) return runGroupInChild(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_tests platform|redirected|scenarios|robustness|waits\n");
        return 2;
    }
    std::string group = argv[1];
    return runChild(group, group == "redirected") ? 0 : 1;
}
