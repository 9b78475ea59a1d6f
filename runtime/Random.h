// The process-wide 24-bit random generator and the clock that seeds it.
#pragma once

#include <cstdint>

namespace quellivax::runtime {

struct RandomGenerator {
    uint32_t seed = 0x50000;
};

enum class ClockSource { Undecided, TickCount, PerformanceCounter };

struct Clock {
    ClockSource clockSource = ClockSource::Undecided;
    double secondsPerCount = 0.0;
};

RandomGenerator& randomGenerator();
Clock& clock();

double rnd(float x);
void randomize(double seed);
double timerSeconds();

}  // namespace quellivax::runtime
