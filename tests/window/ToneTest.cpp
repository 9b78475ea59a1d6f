// The beep's tone: its length in samples, its frequency counted from its zero
// crossings and its level, at the sample rates a sound device offers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/window/Tone.h"

namespace quellivax::platform::window {
namespace {

constexpr unsigned BeepHz = 1000;
constexpr unsigned BeepMs = 250;
const unsigned rates[] = {8000, 11025, 22050, 44100, 48000, 96000};

std::vector<int16_t> beepAt(unsigned rate) {
    std::vector<int16_t> samples(toneLength(BeepMs, rate));
    fillTone(samples, 0, BeepHz, rate);
    return samples;
}

TEST(Tone, LengthIsTheDurationAtTheRateToTheNearestSample) {
    struct Case {
        unsigned ms;
        unsigned rate;
        size_t samples;
    };
    const Case cases[] = {
        {250, 8000, 2000},   {250, 11025, 2756}, {250, 22050, 5513}, {250, 44100, 11025}, {250, 48000, 12000},
        {250, 96000, 24000}, {1, 44100, 44},     {0, 44100, 0},      {250, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(toneLength(c.ms, c.rate), c.samples) << c.ms << " ms at " << c.rate << " Hz";
}

// 250 periods: 499 sign changes inside the tone (it begins high and ends on
// its last low half), evenly spread at 1000 Hz.
TEST(Tone, ItsZeroCrossingsGiveTheFrequency) {
    for (unsigned rate : rates) {
        SCOPED_TRACE(rate);
        const std::vector<int16_t> samples = beepAt(rate);
        std::vector<size_t> crossings;
        for (size_t i = 1; i < samples.size(); ++i)
            if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings.push_back(i);
        ASSERT_EQ(crossings.size(), 2 * BeepHz * BeepMs / 1000 - 1);
        const double seconds = double(crossings.back() - crossings.front()) / rate;
        EXPECT_NEAR(double(crossings.size() - 1) / (2 * seconds), BeepHz, 0.5);
        // No half period strays from the rest by more than a sample.
        const double half = double(rate) / (2 * BeepHz);
        for (size_t k = 1; k < crossings.size(); ++k)
            EXPECT_LE(std::abs(double(crossings[k] - crossings[k - 1]) - half), 1.0) << "crossing " << k;
    }
}

// At the page's gain: every sample at the peak, high or low, beginning high
// (the half periods' lengths are the crossings' test).
TEST(Tone, ItsLevelIsThePagesGain) {
    EXPECT_EQ(ToneAmplitude, 1638);
    for (unsigned rate : rates) {
        SCOPED_TRACE(rate);
        const std::vector<int16_t> samples = beepAt(rate);
        EXPECT_EQ(samples.front(), ToneAmplitude);
        for (int16_t sample : samples) ASSERT_TRUE(sample == ToneAmplitude || sample == -ToneAmplitude) << sample;
    }
}

// A sound device asks for the samples a buffer at a time.
TEST(Tone, FilledInPiecesItIsOneWave) {
    const unsigned rate = 44100;
    const std::vector<int16_t> whole = beepAt(rate);
    std::vector<int16_t> pieces(whole.size());
    for (size_t first = 0; first < pieces.size(); first += 1000) {
        const size_t count = std::min<size_t>(1000, pieces.size() - first);
        fillTone(std::span<int16_t>(pieces).subspan(first, count), first, BeepHz, rate);
    }
    EXPECT_EQ(pieces, whole);
}

TEST(Tone, NoFrequencyOrNoRateIsSilence) {
    for (unsigned rate : {0u, 44100u}) {
        std::vector<int16_t> samples(100, 7);
        fillTone(samples, 0, rate == 0 ? BeepHz : 0, rate);
        EXPECT_EQ(samples, std::vector<int16_t>(100, 0)) << "rate " << rate;
    }
}

}  // namespace
}  // namespace quellivax::platform::window
