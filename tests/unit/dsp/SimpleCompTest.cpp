#include "processor/dsp/SimpleComp.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

using namespace dsp_test;

namespace
{
struct Run
{
    std::vector<float> left, right;
};

Run compress (chunkware_simple::SimpleComp& comp, const std::vector<float>& left, const std::vector<float>& right)
{
    Run out { left, right };

    for (size_t i = 0; i < left.size(); ++i)
        comp.process (out.left[i], out.right[i]);

    return out;
}

double peakDb (const std::vector<float>& signal, size_t start)
{
    float peak = 0.0f;
    for (auto i = start; i < signal.size(); ++i)
        peak = std::max (peak, std::abs (signal[i]));
    return toDb (peak);
}
} // namespace

struct SteadyCase
{
    double thresholdDb;
    double ratioFactor;
    float makeUp;
    float amplitude;
    double expectedReductionDb;   // (level - threshold) above the threshold, times (factor - 1)
};

class SimpleCompSteadySine : public ::testing::TestWithParam<SteadyCase> {};

// With the construction times (0.05 ms attack, 500 ms release) the envelope holds the crest,
// so the gain settles at the static curve.
TEST_P (SimpleCompSteadySine, GainReductionFollowsThresholdAndRatio)
{
    const auto& c = GetParam();
    constexpr double rate = 44100.0;

    chunkware_simple::SimpleComp comp;
    comp.setRate (rate);
    comp.setThresholdDb (c.thresholdDb);
    comp.setRatioFactor (c.ratioFactor);
    comp.setMakeUpGain (c.makeUp);

    const auto left = sine (1000.0, rate, (int) rate, c.amplitude);
    const auto right = sine (1000.0, rate, (int) rate, -0.5f * c.amplitude);   // the louder side leads
    const auto out = compress (comp, left, right);

    EXPECT_NEAR (toDb (comp.getLastGainReduction()), c.expectedReductionDb, 0.1);
    EXPECT_NEAR (comp.getLastGain(), comp.getLastGainReduction() * c.makeUp, 1.0e-5);

    const auto expectedGain = std::pow (10.0, c.expectedReductionDb / 20.0) * c.makeUp;
    EXPECT_NEAR (peakDb (out.left, out.left.size() / 2), toDb (c.amplitude * expectedGain), 0.1);
    EXPECT_NEAR (peakDb (out.right, out.right.size() / 2), toDb (0.5 * c.amplitude * expectedGain), 0.1);
}

INSTANTIATE_TEST_SUITE_P (Curve, SimpleCompSteadySine, ::testing::Values (
    SteadyCase { -20.0, 0.1, 1.0f, 1.0f, -18.0 },             // 10:1, 20 dB over
    SteadyCase { -10.0, 0.1, 2.0f, 1.0f, -9.0 },
    SteadyCase { -40.0, 0.1, 9.0f, 1.0f, -36.0 },             // the parameter's far end
    SteadyCase { -30.0, 0.5, 1.0f, 0.5f, -(30.0 + toDb (0.5)) * 0.5 },
    SteadyCase { -6.0, 1.0, 1.0f, 1.0f, 0.0 },                // factor 1: no compression
    SteadyCase { -20.0, 0.1, 3.0f, 0.05f, 0.0 }));            // 26 dB down, below the threshold

struct FastCase
{
    double thresholdDb;
    float makeUp;
    float amplitude;
};

class SimpleCompProductTimes : public ::testing::TestWithParam<FastCase> {};

// The product's 0.1 ms attack and release follow the waveform itself: where the input stands
// still at its crest the output lands on the 10:1 curve.
TEST_P (SimpleCompProductTimes, CrestLandsOnTheTenToOneCurve)
{
    const auto& c = GetParam();
    constexpr double rate = 44100.0;

    chunkware_simple::SimpleComp comp;
    comp.setRatioFactor (0.1);
    comp.setAttackMs (0.1);
    comp.setReleaseMs (0.1);
    comp.setRate (rate);
    comp.setThresholdDb (c.thresholdDb);
    comp.setMakeUpGain (c.makeUp);

    const auto in = sine (100.0, rate, (int) rate / 2, c.amplitude);
    const auto out = compress (comp, in, in);

    auto crest = in.size() / 2;
    for (auto i = crest; i < in.size(); ++i)
        if (in[i] > in[crest])
            crest = i;

    const auto levelDb = toDb (in[crest]);
    const auto expectedDb = std::min (levelDb, c.thresholdDb + (levelDb - c.thresholdDb) * 0.1) + toDb (c.makeUp);
    EXPECT_NEAR (toDb (out.left[crest]), expectedDb, 0.1);
    EXPECT_EQ (out.left, out.right);
}

INSTANTIATE_TEST_SUITE_P (Settings, SimpleCompProductTimes, ::testing::Values (
    FastCase { -1.0, 1.0f, 1.0f },
    FastCase { -20.0, 1.0f, 1.0f },
    FastCase { -40.0, 9.0f, 1.0f },
    FastCase { -20.0, 5.0f, 0.5f },
    FastCase { -40.0, 1.0f, 0.001f }));    // -60 dB: untouched but for the make-up

TEST (SimpleComp, SilenceReturnsTheGainToTheMakeUpGain)
{
    chunkware_simple::SimpleComp comp;
    comp.setRatioFactor (0.1);
    comp.setAttackMs (0.1);
    comp.setReleaseMs (0.1);
    comp.setRate (48000.0);
    comp.setThresholdDb (-30.0);
    comp.setMakeUpGain (4.0f);

    const auto loud = sine (200.0, 48000.0, 4800);
    compress (comp, loud, loud);
    ASSERT_LT (comp.getLastGainReduction(), 0.5f);

    const std::vector<float> silence (4800, 0.0f);
    const auto out = compress (comp, silence, silence);

    EXPECT_NEAR (comp.getEnvelopeDb(), 1.0e-25, 1.0e-30);
    EXPECT_EQ (comp.getLastGainReduction(), 1.0f);
    EXPECT_EQ (comp.getLastGain(), 4.0f);
    EXPECT_EQ (peakDb (out.left, 0), toDb (0.0));
}

TEST (SimpleComp, DetectorsDeriveTheirCoefficientFromTimeAndRate)
{
    chunkware_simple::SimpleComp comp;
    EXPECT_EQ (comp.getAttackMs(), 0.05);
    EXPECT_EQ (comp.getReleaseMs(), 500.0);
    EXPECT_EQ (comp.getRate(), 44100.0);

    comp.setAttackMs (0.1);
    comp.setRate (96000.0);
    EXPECT_EQ (comp.getRate(), 96000.0);

    // Attack and release share the rate: a 0.1 ms release now behaves like the attack.
    comp.setReleaseMs (0.1);
    comp.setThresholdDb (-20.0);
    comp.setRatioFactor (0.1);

    float l = 1.0f, r = 1.0f;
    comp.process (l, r);
    const auto firstStep = comp.getEnvelopeDb();
    // One step of a 0.1 ms one-pole at 96 kHz covers 1 - exp (-1000 / 9600) of the way.
    EXPECT_NEAR (firstStep, 20.0 * (1.0 - std::exp (-1000.0 / 9600.0)), 1.0e-9);
}
