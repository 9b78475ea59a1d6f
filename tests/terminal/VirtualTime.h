// Virtual time for the terminal platform on a real pseudo-terminal: a clock
// (TerminalOptions::clockNs) that only the platform's polls move on, and the
// poll (TerminalOptions::poll) that does, through its whole timeout at once,
// unless something is ready now or bytes are due to be typed within it,
// which are then typed at their moment and found ready. A wait of a second
// takes none, and a key lands at the millisecond a test asks for, however
// loaded the machine.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace quellivax::testing::virtualtime {

struct Typing {
    int64_t atNs;
    int master;  // written here
    int slave;   // and there to read before the poll looks
    std::string bytes;
};

// Starts far from 0, as a monotonic clock does.
inline std::atomic<int64_t> nowNs{int64_t(1) << 40};
inline std::mutex scheduleLock;
inline std::deque<Typing> schedule;  // in the order of their moments

inline int64_t clockNs() { return nowNs; }
inline int64_t nowMs() { return nowNs / 1000000; }
inline void advanceMs(int64_t ms) { nowNs += ms * 1000000; }

// `bytes` typed on the terminal `ms` after now.
inline void typeAfter(int64_t ms, int master, int slave, std::string bytes) {
    std::lock_guard<std::mutex> lock(scheduleLock);
    Typing typing{nowNs + ms * 1000000, master, slave, std::move(bytes)};
    schedule.insert(std::upper_bound(schedule.begin(), schedule.end(), typing.atNs,
                                     [](int64_t at, const Typing& t) { return at < t.atNs; }),
                    typing);
}

inline void clear() {
    std::lock_guard<std::mutex> lock(scheduleLock);
    schedule.clear();
}

// Writes the bytes and waits until the terminal holds them for its reader.
inline bool typeNow(const Typing& typing) {
    if (write(typing.master, typing.bytes.data(), typing.bytes.size()) != ssize_t(typing.bytes.size())) return false;
    pollfd there{typing.slave, POLLIN, 0};
    return ::poll(&there, 1, 5000) == 1;
}

inline int poll(pollfd* fds, nfds_t count, int timeoutMs) {
    const int ready = ::poll(fds, count, 0);
    if (ready != 0 || timeoutMs == 0) return ready;
    Typing next;
    {
        std::lock_guard<std::mutex> lock(scheduleLock);
        const bool due =
            !schedule.empty() && (timeoutMs < 0 || schedule.front().atNs <= nowNs + int64_t(timeoutMs) * 1000000);
        if (!due) {
            // Nothing of the test's comes: a wait without a limit waits for
            // a wake from another thread, as a real one does.
            if (timeoutMs < 0) return ::poll(fds, count, -1);
            nowNs += int64_t(timeoutMs) * 1000000;
            return 0;
        }
        next = schedule.front();
        schedule.pop_front();
    }
    nowNs = std::max<int64_t>(nowNs, next.atNs);
    if (!typeNow(next)) return -1;
    return ::poll(fds, count, 0);
}

}  // namespace quellivax::testing::virtualtime
