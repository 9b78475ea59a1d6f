// Holds the process's one active platform; the clock of the waits.
#include "platform/Platform.h"

#include <atomic>
#include <cstdlib>

namespace quellivax::platform {

namespace {
// A close request asks for it on a thread of its own.
std::atomic<Platform*> active{nullptr};
}  // namespace

Platform& current() {
    // A service called before any platform was installed is a programming
    // error; there is nothing sensible to draw on.
    Platform* platform = active.load();
    if (platform == nullptr) std::abort();
    return *platform;
}

Platform* install(Platform* platform) { return active.exchange(platform); }

namespace {
constexpr int64_t UsPerSecond = 1'000'000;
constexpr int64_t UsPerMs = 1000;
}  // namespace

WaitClock::WaitClock(Platform& platform) : platform_(platform) {
    if (!platform_.performanceFrequency(countsPerSecond_) || countsPerSecond_ <= 0) countsPerSecond_ = 0;
}

int64_t WaitClock::now() const {
    return countsPerSecond_ > 0 ? platform_.performanceCounter() : int64_t(platform_.tickCount());
}

int64_t WaitClock::after(int64_t from, int64_t us) const {
    if (countsPerSecond_ == 0) return int64_t(uint32_t(from + (us + UsPerMs - 1) / UsPerMs));
    // In two parts, so that days of a nanosecond counter do not overflow.
    const int64_t part = us % UsPerSecond * countsPerSecond_;
    return from + us / UsPerSecond * countsPerSecond_ + part / UsPerSecond + (part % UsPerSecond != 0 ? 1 : 0);
}

int64_t WaitClock::usUntil(int64_t moment) const {
    if (moment == NoDeadline) return INT64_MAX;
    if (moment == NoInputEnds) return INT64_MIN;
    if (countsPerSecond_ == 0) return int64_t(int32_t(uint32_t(moment) - platform_.tickCount())) * UsPerMs;
    const int64_t counts = moment - platform_.performanceCounter();
    const int64_t part = counts % countsPerSecond_ * UsPerSecond;
    return counts / countsPerSecond_ * UsPerSecond + part / countsPerSecond_ + (part % countsPerSecond_ > 0 ? 1 : 0);
}

}  // namespace quellivax::platform
