// The 24-bit linear congruential generator, its seeding from a double's high
// word, and the clock the game seeds it from.
#include "runtime/Random.h"

#include "platform/Platform.h"
#include "runtime/BitCast.h"

namespace quellivax::runtime {

namespace {

constexpr uint32_t StateMask = 0xFFFFFF;
constexpr uint32_t Multiplier = 0xFD43FD;
constexpr uint32_t Increment = 0xC39EC3;
constexpr double StateScale = 5.9604644775390625e-8;  // 2^-24

}  // namespace

double rnd(float x) {
    RandomGenerator& generator = randomGenerator();
    // A zero argument repeats the current number; NaN compares false with
    // both tests and so advances like a positive argument.
    if (x != 0.0f) {
        if (x < 0.0f) {
            const uint32_t bits = bitCast<uint32_t>(x);
            generator.seed = (bits & StateMask) + (bits >> 24);
        }
        generator.seed = (generator.seed * Multiplier + Increment) & StateMask;
    }
    return double(generator.seed) * StateScale;
}

void randomize(double seed) {
    if (seed == -1.0) seed = timerSeconds();
    const auto high = uint32_t(bitCast<uint64_t>(seed) >> 32);
    RandomGenerator& generator = randomGenerator();
    // The state's low byte survives every seeding.
    generator.seed = (((high ^ (high >> 16)) & 0xFFFF) << 8) | (generator.seed & 0xFF);
}

double timerSeconds() {
    Clock& state = clock();
    platform::Platform& platform = platform::current();
    if (state.clockSource == ClockSource::Undecided) {
        int64_t frequency = 0;
        if (platform.performanceFrequency(frequency) && frequency > 0) {
            state.secondsPerCount = 1.0 / double(frequency);
            state.clockSource = ClockSource::PerformanceCounter;
        } else {
            state.clockSource = ClockSource::TickCount;
        }
    }
    if (state.clockSource == ClockSource::PerformanceCounter)
        return double(platform.performanceCounter()) * state.secondsPerCount;
    return double(platform.tickCount()) * 0.001;
}

}  // namespace quellivax::runtime
