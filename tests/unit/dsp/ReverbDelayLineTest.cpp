#include "processor/dsp/ReverbDelayLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
std::unique_ptr<ReverbDelayLine> makeLine (int length)
{
    auto line = std::make_unique<ReverbDelayLine>();
    line->clear();
    line->setLength (length);
    return line;
}

// 1, 2, 3, ... so that every output names the input it came from.
float ramp (int i) { return (float) (i + 1); }
} // namespace

struct DelayCase
{
    int length;
    int expectedDelay;
};

class ReverbDelayLineDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P (ReverbDelayLineDelay, DelaysByItsLengthAndNeverLessThanOneSample)
{
    const auto& c = GetParam();
    auto line = makeLine (c.length);
    const auto total = c.expectedDelay + 300;

    for (int i = 0; i < total; ++i)
    {
        const auto expected = i >= c.expectedDelay ? ramp (i - c.expectedDelay) : 0.0f;
        ASSERT_EQ (line->delay (ramp (i)), expected) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, ReverbDelayLineDelay, ::testing::Values (
    DelayCase { 0, 1 },        // the predelay at 0: the value written the sample before
    DelayCase { 1, 1 },
    DelayCase { 2, 2 },
    DelayCase { 7, 7 },
    DelayCase { 96000, 96000 },
    DelayCase { 200000, 96000 },   // clamped to the capacity
    DelayCase { -5, 1 }));         // clamped to 0

struct ShortenCase
{
    int from;
    int to;
};

class ReverbDelayLineShorten : public ::testing::TestWithParam<ShortenCase> {};

// The predelay length follows a smoothed value every sample, so it may drop below the write
// position at any time; the position must wrap rather than run past the line.
TEST_P (ReverbDelayLineShorten, WrapsAtOnceAndSettlesOnTheNewDelay)
{
    const auto& c = GetParam();
    auto line = makeLine (c.from);

    for (int i = 0; i < c.from / 2 + 1; ++i)
        line->delay (ramp (i));

    line->setLength (c.to);

    const auto delay = std::max (c.to, 1);
    std::vector<float> written;

    for (int i = 0; i < 3 * delay + 10; ++i)
    {
        written.push_back (ramp (1000 + i));
        const auto out = line->delay (written.back());

        // the first pass after the wrap still reads what the longer line left behind
        if (i > delay)
        {
            ASSERT_EQ (out, written[(size_t) (i - delay)]) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, ReverbDelayLineShorten, ::testing::Values (
    ShortenCase { 100, 0 },
    ShortenCase { 100, 1 },
    ShortenCase { 100, 10 },
    ShortenCase { 96000, 3 }));

struct TapCase
{
    int length;
    int offset;
    int expectedAge;   // how many samples before the latest write the tap reads, after a step
};

class ReverbDelayLineTap : public ::testing::TestWithParam<TapCase> {};

TEST_P (ReverbDelayLineTap, TapsTravelWithTheWritePosition)
{
    const auto& c = GetParam();
    auto line = makeLine (c.length);
    line->setNumTaps (2);
    line->setTap (0, c.offset);
    line->setTap (1, 0);

    for (int i = 0; i < 3 * std::max (c.length, 1) + 5; ++i)
    {
        line->delay (ramp (i));
        const auto source = i - c.expectedAge;
        ASSERT_EQ (line->readTap (0), source >= 0 ? ramp (source) : 0.0f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Offsets, ReverbDelayLineTap, ::testing::Values (
    TapCase { 10, 0, 9 },     // the oldest sample: the next one out
    TapCase { 10, 3, 6 },
    TapCase { 10, 9, 0 },     // the sample just written
    TapCase { 10, 10, 9 },    // at the length: wraps like any position that reaches it
    TapCase { 10, 500, 9 },
    TapCase { 0, 0, 0 }));

struct AllpassCase
{
    int length;
    float gain;
};

class ReverbDelayLineAllpass : public ::testing::TestWithParam<AllpassCase> {};

TEST_P (ReverbDelayLineAllpass, ImpulseResponseIsAnAllpass)
{
    const auto& c = GetParam();
    auto line = makeLine (c.length);
    line->setGain (c.gain);

    double energy = 0.0;
    for (int i = 0; i < 400 * c.length; ++i)
    {
        const auto y = line->allpass (i == 0 ? 1.0f : 0.0f);
        energy += (double) y * y;

        if (i == 0)
        {
            EXPECT_FLOAT_EQ (y, -c.gain);
        }
        else if (i == c.length)
        {
            EXPECT_FLOAT_EQ (y, 1.0f - c.gain * c.gain);
        }
        else if (i % c.length != 0)
        {
            ASSERT_EQ (y, 0.0f) << "sample " << i;
        }
    }

    EXPECT_NEAR (energy, 1.0, 1.0e-5);   // unit energy: a flat magnitude response
}

INSTANTIATE_TEST_SUITE_P (Diffusers, ReverbDelayLineAllpass, ::testing::Values (
    AllpassCase { 211, 0.75f },
    AllpassCase { 158, 0.625f },
    AllpassCase { 37, 0.4f },
    AllpassCase { 5, 0.5f }));
