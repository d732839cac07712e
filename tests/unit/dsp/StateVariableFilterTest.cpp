#include "processor/dsp/StateVariableFilter.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <complex>

using namespace dsp_test;

namespace
{
/** The analog state-variable prototype the filter is a bilinear image of, at the pre-warped
    frequency, so the digital response should match it to float precision. */
std::complex<double> prototypeResponse (int mode, double frequency, double cutoff, double sampleRate, double resonance, double peakGain)
{
    const auto w = std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
    const std::complex<double> s (0.0, w);
    const auto damping = 1.0 - resonance;   // R = 1 / (2 Q) with Q = 1 / (2 (1 - resonance))
    const auto d = s * s + 2.0 * damping * s + 1.0;

    switch (mode)
    {
        case 0: return 1.0 / d;
        case 1: return s / d;
        case 2: return s * s / d;
        case 3: return 2.0 * damping * s / d;
        case 4: return 1.0 + 2.0 * damping * s / d * peakGain;
        case 5: return 1.0 - 2.0 * damping * s / d;
        case 6: return 1.0 - 4.0 * damping * s / d;
        case 7: return (1.0 - s * s) / d;
        default: return 0.0;
    }
}

struct SteadyState
{
    double gainLeft;
    bool channelsMatch;
};

/** Runs a sine through both channels the way the renderer does and measures the settled gain. */
SteadyState measureGain (double sampleRate, int mode, float cutoff, float resonance, float peakGain, double frequency)
{
    StateVariableFilter filter;
    filter.prepare (sampleRate);
    filter.setMode (mode);
    filter.setCutoff (cutoff);
    filter.setResonance (resonance);
    filter.setPeakGain (peakGain);

    const auto settle = (int) sampleRate;   // ramps take 10 ms; a high-Q peak needs longer to ring in
    const auto measure = (int) (sampleRate * 0.25);
    const auto in = sine (frequency, sampleRate, settle + measure, 0.25f);
    std::vector<float> left (in.size()), right (in.size());

    for (size_t i = 0; i < in.size(); ++i)
    {
        left[i] = filter.process (in[i], 0);
        right[i] = filter.process (in[i], 1);
    }

    return { fittedAmplitude (left, settle, measure, frequency, sampleRate) / 0.25, left == right };
}
} // namespace

struct LowPassCase
{
    double sampleRate;
    float cutoff;
    float resonance;
    double frequency;
    double minDb, maxDb;   // what a listener would expect, independent of the prototype
};

class StateVariableFilterLowPass : public ::testing::TestWithParam<LowPassCase> {};

TEST_P (StateVariableFilterLowPass, MatchesPrototypeAndPassesOrAttenuates)
{
    const auto& c = GetParam();
    const auto result = measureGain (c.sampleRate, 0, c.cutoff, c.resonance, 1.0f, c.frequency);
    const auto expectedDb = toDb (std::abs (prototypeResponse (0, c.frequency, c.cutoff, c.sampleRate, c.resonance, 1.0)));

    EXPECT_NEAR (toDb (result.gainLeft), expectedDb, 0.05);
    EXPECT_GE (toDb (result.gainLeft), c.minDb);
    EXPECT_LE (toDb (result.gainLeft), c.maxDb);
    EXPECT_TRUE (result.channelsMatch);
}

INSTANTIATE_TEST_SUITE_P (Sweeps, StateVariableFilterLowPass, ::testing::Values (
    // well below the cutoff: passes
    LowPassCase { 48000.0, 1000.0f, 0.0f, 100.0, -0.2, 0.0 },
    LowPassCase { 44100.0, 5000.0f, 0.3f, 500.0, -0.2, 0.2 },
    // at the cutoff with no resonance: -6 dB
    LowPassCase { 48000.0, 1000.0f, 0.0f, 1000.0, -6.1, -5.9 },
    // above the cutoff: 12 dB per octave and more near Nyquist
    LowPassCase { 48000.0, 1000.0f, 0.0f, 8000.0, -40.0, -34.0 },
    LowPassCase { 44100.0, 2000.0f, 0.3f, 16000.0, -50.0, -34.0 },
    LowPassCase { 96000.0, 500.0f, 0.0f, 4000.0, -40.0, -34.0 },
    // resonance peak at the cutoff: gain 1 / (2 (1 - resonance))
    LowPassCase { 48000.0, 2000.0f, 0.5f, 2000.0, -0.1, 0.1 },
    LowPassCase { 48000.0, 2000.0f, 0.95f, 2000.0, 19.9, 20.1 },
    LowPassCase { 44100.0, 8000.0f, 0.9f, 8000.0, 13.9, 14.1 },
    // just off a sharp peak the gain falls quickly
    LowPassCase { 48000.0, 2000.0f, 0.95f, 2600.0, 2.0, 5.0 }));

struct ModeCase
{
    int mode;
    double frequency;
};

class StateVariableFilterModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P (StateVariableFilterModes, EachOutputMatchesItsPrototype)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0, cutoff = 1000.0, resonance = 0.6, peak = 2.0;

    const auto result = measureGain (rate, c.mode, (float) cutoff, (float) resonance, (float) peak, c.frequency);
    const auto expected = std::abs (prototypeResponse (c.mode, c.frequency, cutoff, rate, resonance, peak));

    EXPECT_NEAR (result.gainLeft, expected, 1.0e-3 + 2.0e-3 * expected);
}

INSTANTIATE_TEST_SUITE_P (AllModes, StateVariableFilterModes, ::testing::ValuesIn ([]
{
    std::vector<ModeCase> cases;

    for (int mode = 1; mode <= 7; ++mode)
        for (double f : { 250.0, 1000.0, 4000.0 })
            cases.push_back ({ mode, f });

    return cases;
}()));

TEST (StateVariableFilter, UnknownModeIsSilent)
{
    StateVariableFilter filter;
    filter.setMode (8);
    EXPECT_EQ (filter.process (0.5f, 0), 0.0f);
}

struct LimitCase
{
    double sampleRate;
    float expectedLimit;
};

class StateVariableFilterLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P (StateVariableFilterLimit, CutoffStaysBelowNyquist)
{
    const auto& c = GetParam();

    StateVariableFilter filter;
    filter.prepare (192000.0);
    filter.setCutoff (20000.0f);   // set at a high rate, then lowered by the new rate's limit
    filter.prepare (c.sampleRate);

    EXPECT_FLOAT_EQ (filter.getCutoffLimit(), c.expectedLimit);
    EXPECT_FLOAT_EQ (filter.getCutoffTarget(), std::min (20000.0f, c.expectedLimit));
    EXPECT_FLOAT_EQ (filter.getCutoff(), std::min (20000.0f, c.expectedLimit));   // at once, no ramp

    filter.setCutoff (30000.0f);
    EXPECT_FLOAT_EQ (filter.getCutoffTarget(), c.expectedLimit);

    filter.setCutoff (0.25f);
    EXPECT_FLOAT_EQ (filter.getCutoffTarget(), 1.0f);

    // With the cutoff at its limit the filter stays finite and does not grow over a long run
    // (close to Nyquist it used to blow up after a few seconds).
    filter.setCutoff (30000.0f);
    filter.setResonance (0.95f);
    const auto seconds = 20;
    const auto noise = whiteNoise ((int) c.sampleRate * seconds, 1.0f, 7);
    float firstSecondPeak = 0.0f, lastSecondPeak = 0.0f;

    for (size_t i = 0; i < noise.size(); ++i)
    {
        const auto y = filter.process (noise[i], 0);
        ASSERT_TRUE (std::isfinite (y)) << "sample " << i;

        if (i < (size_t) c.sampleRate)
            firstSecondPeak = std::max (firstSecondPeak, std::abs (y));
        else if (i >= noise.size() - (size_t) c.sampleRate)
            lastSecondPeak = std::max (lastSecondPeak, std::abs (y));
    }

    EXPECT_LT (lastSecondPeak, 2.0f * firstSecondPeak);
}

INSTANTIATE_TEST_SUITE_P (Rates, StateVariableFilterLimit, ::testing::Values (
    LimitCase { 8000.0, 3680.0f },
    LimitCase { 22050.0, 10143.0f },
    LimitCase { 32000.0, 14720.0f },
    LimitCase { 44100.0, 20286.0f },
    LimitCase { 48000.0, 22000.0f },
    LimitCase { 96000.0, 22000.0f }));

class StateVariableFilterPrepareTwice : public ::testing::TestWithParam<double> {};

TEST_P (StateVariableFilterPrepareTwice, SameRateChangesNothingMidRamp)
{
    const auto rate = GetParam();
    StateVariableFilter once, twice;

    for (auto* f : { &once, &twice })
    {
        f->prepare (rate);
        f->setCutoff (500.0f);
        f->setResonance (0.7f);
    }

    const auto noise = whiteNoise (4000, 0.5f, 3);

    for (size_t i = 0; i < noise.size(); ++i)
    {
        if (i == 100)   // midway through the 10 ms ramps
            twice.prepare (rate);

        ASSERT_EQ (once.process (noise[i], 0), twice.process (noise[i], 0)) << "sample " << i;
        ASSERT_EQ (once.process (-noise[i], 1), twice.process (-noise[i], 1)) << "sample " << i;
    }

    EXPECT_EQ (once.getCutoffLimit(), twice.getCutoffLimit());
    EXPECT_EQ (once.getQ(), twice.getQ());
}

INSTANTIATE_TEST_SUITE_P (Rates, StateVariableFilterPrepareTwice, ::testing::Values (44100.0, 48000.0, 96000.0));
