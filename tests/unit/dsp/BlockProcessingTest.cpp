/*
 * Feeds twin objects with the same settings and the same input, one sample by sample and one in
 * blocks, and compares them after every block. The compressor and filter tests compare output
 * samples by their bits, and the compressor test also its envelope and gains, so that a difference
 * in carried state shows up too. The delay line test compares positions only, after many single
 * steps and after one jump. The low-pass tests check that a copied state continues alike and that
 * the coefficient depends on the cutoff, not on earlier cutoffs. Noise comes from fixed seeds, so
 * failures repeat.
 */
#include "processor/dsp/ReverbDelayLine.h"
#include "processor/dsp/ReverbLowPass.h"
#include "processor/dsp/SimpleComp.h"
#include "processor/dsp/StateVariableFilter.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

// The block forms of the dsp classes must give exactly what their sample-by-sample forms give.

using namespace dsp_test;

namespace
{
// Stricter than ==, which takes 0.0 and -0.0 as equal, and also usable where == is not: two NaNs
// with the same bits match.
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

// Bursts with a decaying level, quiet passages and silence, around any threshold.
std::vector<float> bursts (int numSamples, std::uint32_t seed)
{
    auto noise = whiteNoise (numSamples, 1.0f, seed);
    auto level = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // A new burst every 3000 samples, starting between 0.05 and 1.45: at sample 9000 it is
        // 0.05 + 1.4 * 3 / 6 = 0.75. The decay below brings it to about 0.22 of that before the
        // next one.
        if (i % 3000 == 0)
            level = 0.05f + 1.4f * (float) ((i / 3000) % 7) / 6.0f;

        level *= 0.9995f;
        // Silent for the last 20000 of every 80000 samples; in a signal of 96000 that is 60000 to
        // 79999.
        noise[(size_t) i] = (i / 20000) % 4 == 3 ? 0.0f : noise[(size_t) i] * level;
    }

    return noise;
}
} // namespace

struct CompCase
{
    double thresholdDb, ratioFactor, attackMs, releaseMs;
};

class SimpleCompBlock : public ::testing::TestWithParam<CompCase> {};

TEST_P (SimpleCompBlock, MatchesFrameByFrameToTheBit)
{
    const auto& c = GetParam();
    chunkware_simple::SimpleComp byFrame, byBlock;

    for (auto* comp : { &byFrame, &byBlock })
    {
        comp->setRate (48000.0);
        comp->setAttackMs (c.attackMs);
        comp->setReleaseMs (c.releaseMs);
        comp->setRatioFactor (c.ratioFactor);
        comp->setThresholdDb (c.thresholdDb);
        comp->setMakeUpGain (1.7f);
    }

    auto left = bursts (96000, 11);
    auto right = bursts (96000, 12);

    // Peaks right at the threshold, where the level is found without the logarithm below it.
    const auto atThreshold = (float) std::pow (10.0, c.thresholdDb / 20.0);

    // Sweeps from 0.04 % below the threshold to 0.04 % above it, in steps close to the resolution
    // of a float, so a branch that is off by one rounding step is met.
    for (int i = 0; i < 4000; ++i)
        left[(size_t) (50000 + i)] = atThreshold * (1.0f + (float) (i - 2000) * 2.0e-7f);

    // The last two are the neighbouring floats below and above the threshold. Stepping towards 2
    // goes up only while the threshold is under 2, about 6.02 dB; the highest one tested, 6 dB, is
    // 1.995.
    const float specials[] { 0.0f, -0.0f, 1.0e-40f, 1.0e30f, std::numeric_limits<float>::infinity(), atThreshold,
                             std::nextafter (atThreshold, 0.0f), std::nextafter (atThreshold, 2.0f) };

    // Placed from 95000 to 95259, close to the end, because the infinity spoils the envelope for
    // all that follows: earlier on, less of the run would compare ordinary values.
    for (size_t i = 0; i < std::size (specials); ++i)
        right[95000 + 37 * i] = specials[i];

    // Both forms write their output over their input, so the block form needs its own copy, made
    // before any processing.
    auto blockLeft = left;
    auto blockRight = right;

    for (int start = 0, block = 0; start < (int) left.size(); ++block)
    {
        // Lengths of 64, 700 and 5 in turn, the last one cut to what is left: 96000 is 124 rounds
        // of 769 and 644 more, so the run ends with 64 and 580.
        const auto n = std::min (block % 3 == 0 ? 64 : block % 3 == 1 ? 700 : 5, (int) left.size() - start);

        for (int i = start; i < start + n; ++i)
            byFrame.process (left[(size_t) i], right[(size_t) i]);

        byBlock.process (blockLeft.data() + start, blockRight.data() + start, n);

        for (int i = start; i < start + n; ++i)
        {
            // Stops at the first difference, since a wrong sample can upset the state and make all
            // later ones differ as well.
            ASSERT_TRUE (sameBits (left[(size_t) i], blockLeft[(size_t) i])) << "left " << i;
            ASSERT_TRUE (sameBits (right[(size_t) i], blockRight[(size_t) i])) << "right " << i;
        }

        // The infinite peak near the end leaves the envelope NaN from there on, in both.
        ASSERT_TRUE (sameBits (byFrame.getEnvelopeDb(), byBlock.getEnvelopeDb())) << "after sample " << start + n;
        ASSERT_TRUE (sameBits (byFrame.getLastGain(), byBlock.getLastGain()));
        ASSERT_TRUE (sameBits (byFrame.getLastGainReduction(), byBlock.getLastGainReduction()));
        start += n;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, SimpleCompBlock, ::testing::Values (
    CompCase { -20.5, 0.1, 0.1, 0.1 },      // the product's times at half the threshold range
    CompCase { -1.0, 0.1, 0.1, 0.1 },
    CompCase { -40.0, 0.1, 0.1, 0.1 },
    CompCase { -12.0, 0.5, 10.0, 100.0 },
    CompCase { -6.0, 1.0, 1.0, 50.0 },      // factor 1: the exponent is always 0
    CompCase { -30.0, 2.0, 1.0, 50.0 },     // expanding
    CompCase { 6.0, 0.1, 0.1, 10.0 },
    CompCase { -180.0, 0.1, 0.1, 10.0 },
    CompCase { -250.0, 0.1, 0.1, 10.0 }));  // beyond the range where the logarithm is skipped

// One loud frame comes first, 0.9 against a threshold of 0.1, so that an empty block which reset
// the state would be noticed.
TEST (SimpleCompBlock, EmptyBlockChangesNothing)
{
    chunkware_simple::SimpleComp comp;
    comp.setThresholdDb (-20.0);
    float l = 0.9f, r = 0.0f;
    comp.process (l, r);
    const auto envelope = comp.getEnvelopeDb();
    const auto gain = comp.getLastGain();

    comp.process (&l, &r, 0);
    EXPECT_EQ (comp.getEnvelopeDb(), envelope);
    EXPECT_EQ (comp.getLastGain(), gain);
}

class StateVariableFilterBlock : public ::testing::TestWithParam<int> {};

TEST_P (StateVariableFilterBlock, MatchesSampleBySampleToTheBit)
{
    const auto mode = GetParam();

    for (const auto rate : { 44100.0, 48000.0, 22050.0 })
    {
        StateVariableFilter bySample, byBlock;

        for (auto* f : { &bySample, &byBlock })
        {
            f->setMode (mode);
            f->prepare (rate);
        }

        auto left = whiteNoise ((int) rate, 1.0f, 21);
        auto right = whiteNoise ((int) rate, 1.0f, 22);
        auto blockLeft = left;
        auto blockRight = right;

        for (int start = 0, block = 0; start < (int) left.size(); ++block)
        {
            // Changes now and then, so that blocks start and end inside ramps as well.
            if (block % 9 == 0)
                for (auto* f : { &bySample, &byBlock })
                {
                    // Jumps about between 60 and 19059 Hz: block 9 asks for 60 + 71271 % 19000 =
                    // 14331 Hz. At a rate of 22050 some requests lie above half the rate, and both
                    // forms must treat those alike.
                    f->setCutoff (60.0f + (float) ((block * 7919) % 19000));
                    f->setResonance ((float) (block % 5) / 5.0f);
                    f->setPeakGain (0.5f + (float) (block % 3));
                }

            const auto n = std::min (block % 2 == 0 ? 64 : 333, (int) left.size() - start);

            for (int i = start; i < start + n; ++i)
            {
                // Left, then right, frame by frame: the block form has to give the same result as
                // this order, also while a ramp is running.
                left[(size_t) i] = bySample.process (left[(size_t) i], 0);
                right[(size_t) i] = bySample.process (right[(size_t) i], 1);
            }

            byBlock.process (blockLeft.data() + start, blockRight.data() + start, n);

            for (int i = start; i < start + n; ++i)
            {
                ASSERT_TRUE (sameBits (left[(size_t) i], blockLeft[(size_t) i])) << rate << " left " << i;
                ASSERT_TRUE (sameBits (right[(size_t) i], blockRight[(size_t) i])) << rate << " right " << i;
            }

            start += n;
        }
    }
}

// The end of the range is excluded: modes 0 to 8.
INSTANTIATE_TEST_SUITE_P (Modes, StateVariableFilterBlock, ::testing::Range (0, 9));

struct AdvanceCase
{
    int length;
    int writeSteps;    // steps before the check starts
    int shortenTo;     // -1 keeps the length
};

class ReverbDelayLineAdvanceBy : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P (ReverbDelayLineAdvanceBy, EqualsThatManySingleSteps)
{
    const auto& c = GetParam();

    // Includes both sides of 64, and a jump longer than the longest line: 4000 steps wrap once in
    // 3780 and hundreds of times in a line of 7.
    for (const auto steps : { 0, 1, 2, 5, 63, 64, 65, 500, 4000 })
    {
        auto stepped = std::make_unique<ReverbDelayLine>();
        auto jumped = std::make_unique<ReverbDelayLine>();

        for (auto* line : { stepped.get(), jumped.get() })
        {
            line->clear();
            line->setLength (c.length);
            line->setNumTaps (3);
            line->setTap (0, 0);
            // With the tap above and the one below, these spread over the line, at 0, 57 and 171
            // for a length of 172, so they wrap at different steps.
            line->setTap (1, c.length / 3);
            line->setTap (2, c.length - 1);

            for (int i = 0; i < c.writeSteps; ++i)
                line->advance();

            // Has to follow the steps: only then can positions already lie beyond the new end.
            if (c.shortenTo >= 0)
                line->setLength (c.shortenTo);
        }

        for (int i = 0; i < steps; ++i)
            stepped->advance();

        jumped->advanceBy (steps);

        EXPECT_EQ (jumped->getWritePosition(), stepped->getWritePosition()) << steps;

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (jumped->getTapPosition (t), stepped->getTapPosition (t)) << steps << " tap " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Lines, ReverbDelayLineAdvanceBy, ::testing::Values (
    AdvanceCase { 0, 0, -1 },
    AdvanceCase { 1, 3, -1 },
    AdvanceCase { 2, 1, -1 },
    AdvanceCase { 7, 5, -1 },
    AdvanceCase { 172, 100, -1 },
    AdvanceCase { 3780, 3000, -1 },
    AdvanceCase { 200, 150, 40 },     // positions left past the new end wrap on their first step
    AdvanceCase { 200, 150, 0 }));

TEST (ReverbLowPassState, RestoredStateContinuesTheSameWay)
{
    ReverbLowPass a, b;

    // The second filter needs the rate and cutoff as well; the test hands over only the state by
    // itself.
    for (auto* f : { &a, &b })
    {
        f->setSampleRate (48000.0f);
        f->setCutoff (9000.0f);
    }

    const auto input = whiteNoise (2000, 1.0f, 31);

    for (int i = 0; i < 1000; ++i)
        a.process (input[(size_t) i]);

    // The first filter has run 1000 samples by now and the second none, so they can agree from
    // here on only if the state holds all that the past input left behind.
    b.setState (a.getState());

    for (int i = 1000; i < 2000; ++i)
        ASSERT_TRUE (sameBits (a.process (input[(size_t) i]), b.process (input[(size_t) i]))) << i;
}

TEST (ReverbLowPassState, SettingTheSameCutoffKeepsTheCoefficient)
{
    ReverbLowPass f;
    f.setSampleRate (44100.0f);
    f.setCutoff (14820.0f);
    const auto coefficient = f.getCoefficient();

    f.setCutoff (14820.0f);
    EXPECT_TRUE (sameBits (f.getCoefficient(), coefficient));

    // A detour to another cutoff and back must end on the very same bits.
    f.setCutoff (1000.0f);
    f.setCutoff (14820.0f);
    EXPECT_TRUE (sameBits (f.getCoefficient(), coefficient));

    // Before any rate is set the coefficient is 0; the first cutoff still works it out.
    ReverbLowPass fresh;
    fresh.setCutoff (1000.0f);
    EXPECT_GT (fresh.getCoefficient(), 0.0f);
}
