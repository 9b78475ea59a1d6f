// The seam's one wait as the platforms' tests ask for it: for some
// milliseconds from now, which input (or a wake) may end or not, and without
// a time limit, which only input or a wake ends.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace quellivax::testing {

// True when input or a wake ended it.
inline bool sleepFor(platform::Platform& platform, uint32_t ms, bool inputEnds) {
    const platform::WaitClock clock(platform);
    const int64_t deadline = clock.after(clock.now(), int64_t(ms) * 1000);
    return platform.wait(deadline, inputEnds ? deadline : platform::NoInputEnds);
}

inline void waitForInput(platform::Platform& platform) { platform.wait(platform::NoDeadline, platform::NoDeadline); }

}  // namespace quellivax::testing
