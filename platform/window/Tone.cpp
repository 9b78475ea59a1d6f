// The beep's square wave.
#include "platform/window/Tone.h"

#include <algorithm>

namespace quellivax::platform::window {

size_t toneLength(unsigned durationMs, unsigned sampleRate) {
    return size_t((uint64_t(durationMs) * sampleRate + 500) / 1000);
}

void fillTone(std::span<int16_t> samples, size_t first, unsigned frequency, unsigned sampleRate) {
    if (frequency == 0 || sampleRate == 0) {
        std::fill(samples.begin(), samples.end(), int16_t(0));
        return;
    }
    // Sample n lies in half period floor(2 n f / rate): the wave keeps the
    // frequency exactly over a whole tone, whatever the rate, and each edge
    // falls on the first sample past it.
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint64_t halfPeriod = uint64_t(first + i) * 2 * frequency / sampleRate;
        samples[i] = halfPeriod % 2 == 0 ? ToneAmplitude : int16_t(-ToneAmplitude);
    }
}

}  // namespace quellivax::platform::window
