#include "processor/dsp/ReverbLowPass.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

using namespace dsp_test;

namespace
{
// Stability of the four-step recursion low += F band; band += F (x - low - 2 band): its state
// matrix gets a pole at -1 once F reaches 2 (sqrt 2 - 1).
const double stabilityBound = 2.0 * (std::sqrt (2.0) - 1.0);

// The reverb's cutoffs run from 100 Hz to 100 + 18400 Hz.
constexpr float highestReverbCutoff = 18500.0f;
} // namespace

class ReverbLowPassLimit : public ::testing::TestWithParam<float> {};

TEST_P (ReverbLowPassLimit, LimitSitsJustUnderTheStabilityBound)
{
    const auto rate = GetParam();
    const auto limit = ReverbLowPass::stableCutoffLimit (rate);
    const auto f = 2.0 * std::sin (pi * limit / (4.0 * rate));

    EXPECT_LT (f, stabilityBound);
    EXPECT_GT (f, 0.98 * stabilityBound);
}

INSTANTIATE_TEST_SUITE_P (Rates, ReverbLowPassLimit, ::testing::Values (8000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f));

TEST (ReverbLowPass, LimitNeverTouchesReverbCutoffsFromFortyFourKilohertz)
{
    // Above every cutoff the reverb can ask for, so those rates keep their exact coefficients.
    for (auto rate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
        EXPECT_GT (ReverbLowPass::stableCutoffLimit (rate), highestReverbCutoff) << rate;

    // ...and at 22.05 kHz it is what keeps the product's damping of 16660 Hz from running away.
    EXPECT_LT (ReverbLowPass::stableCutoffLimit (22050.0f), 16660.0f);
}

struct FilterCase
{
    float rate;
    float cutoff;
};

class ReverbLowPassStability : public ::testing::TestWithParam<FilterCase> {};

TEST_P (ReverbLowPassStability, StaysFiniteAndKeepsUnityGainAtDc)
{
    const auto& c = GetParam();
    ReverbLowPass filter;
    filter.setSampleRate (c.rate);
    filter.setCutoff (c.cutoff);
    filter.reset();

    const auto noise = whiteNoise ((int) c.rate, 1.0f, 11);
    std::vector<float> out;
    for (auto x : noise)
        out.push_back (filter.process (x));

    ASSERT_TRUE (allFinite (out));
    EXPECT_LT (rms (out, 0, (int) out.size()), 2.0 * rms (noise, 0, (int) noise.size()));

    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = filter.process (0.5f);

    EXPECT_NEAR (y, 0.5f, 1.0e-4f);

    for (int i = 0; i < 20000; ++i)
        y = filter.process (0.0f);

    EXPECT_LT (std::abs (y), 1.0e-20f);
}

INSTANTIATE_TEST_SUITE_P (Rates, ReverbLowPassStability, ::testing::Values (
    FilterCase { 22050.0f, 16660.0f },
    FilterCase { 22050.0f, 18500.0f },
    FilterCase { 24000.0f, 18500.0f },
    FilterCase { 30000.0f, 16660.0f },
    FilterCase { 8000.0f, 18500.0f },
    FilterCase { 44100.0f, 18500.0f },
    FilterCase { 48000.0f, 100.0f }));
