// The beep's tone as sound samples: a square wave at the level the page plays
// it (platform/web/page.mjs: a square oscillator through a gain of 0.05,
// started and stopped as it is, with no envelope).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quellivax::platform::window {

// The page's gain, of a 16-bit sample's full scale: the wave's peak.
constexpr double ToneGain = 0.05;
constexpr int16_t ToneAmplitude = 1638;
static_assert(ToneAmplitude - ToneGain * 32767 < 0.5 && ToneGain * 32767 - ToneAmplitude <= 0.5,
              "the peak is the gain of full scale, to the nearest");

// How many samples `durationMs` take at `sampleRate`, to the nearest.
size_t toneLength(unsigned durationMs, unsigned sampleRate);

// Fills `samples` (mono, signed 16-bit) with the tone's samples from sample
// `first` on: a square wave of `frequency` Hz at plus and minus ToneAmplitude,
// on its high half from sample 0. Filled piece by piece it is one wave. A
// rate or frequency of 0 is silence.
void fillTone(std::span<int16_t> samples, size_t first, unsigned frequency, unsigned sampleRate);

}  // namespace quellivax::platform::window
