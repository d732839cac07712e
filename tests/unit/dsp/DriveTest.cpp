#include "processor/dsp/Drive.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

namespace
{
/** Runs one frame with the same sample on every channel and returns channel 0 and 1. */
std::pair<float, float> driveFrame (Drive& drive, float x, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, 1);
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, 0, x);

    drive.process (buffer, 1);
    return { buffer.getSample (0, 0), buffer.getSample (channels - 1, 0) };
}

void settle (Drive& drive, int numSamples)
{
    juce::AudioBuffer<float> silence (2, numSamples);
    silence.clear();
    drive.process (silence, numSamples);
}
} // namespace

struct DriveCase
{
    float amount;   // normalised parameter value
    float input;
    double expected;
};

class DriveCurve : public ::testing::TestWithParam<DriveCase> {};

TEST_P (DriveCurve, PositiveHalfSaturatesNegativeHalfPasses)
{
    const auto& c = GetParam();

    for (int channels : { 1, 2 })
    {
        Drive drive;
        drive.prepare (48000.0);
        drive.setAmount (c.amount);
        settle (drive, 1000);   // past the 480-sample ramp

        const auto [left, right] = driveFrame (drive, c.input, channels);
        EXPECT_NEAR (left, c.expected, 1.0e-9 + 1.0e-6 * std::abs (c.expected)) << channels << " channel(s)";
        EXPECT_EQ (left, right);
    }
}

INSTANTIATE_TEST_SUITE_P (Amounts, DriveCurve, ::testing::Values (
    // amount 0: the stage is transparent, both halves
    DriveCase { 0.0f, 0.5f, 0.5 },
    DriveCase { 0.0f, 1.0e-6f, 1.0e-6 },
    DriveCase { 0.0f, -0.5f, -0.5 },
    // positive half: tanh (x * 24 a^2) * 0.6
    DriveCase { 0.25f, 0.1f, 0.6 * std::tanh (0.1 * 1.5) },
    DriveCase { 0.25f, 1.0f, 0.6 * std::tanh (1.5) },
    DriveCase { 0.5f, 0.1f, 0.6 * std::tanh (0.6) },
    DriveCase { 0.5f, 1.0e-6f, 0.6 * 6.0 * 1.0e-6 },   // tiny samples are scaled by 0.6 x amount
    DriveCase { 1.0f, 0.05f, 0.6 * std::tanh (1.2) },
    DriveCase { 1.0f, 1.0f, 0.6 },                      // fully saturated
    // negative half and zero: untouched whatever the amount
    DriveCase { 0.5f, -0.1f, -0.1 },
    DriveCase { 1.0f, -1.0f, -1.0 },
    DriveCase { 1.0f, 0.0f, 0.0 }));

TEST (Drive, UnpreparedInstanceWorksAtAmountOneWithQuieterPositiveHalf)
{
    Drive drive;
    settle (drive, 441);   // the construction ramp from 0.01 to 1

    EXPECT_NEAR (driveFrame (drive, 0.5f).first, 0.2 * std::tanh (0.5), 1.0e-6);
    EXPECT_EQ (driveFrame (drive, -0.5f).first, -0.5f);
}

TEST (Drive, AmountAdvancesOncePerFrameNotPerChannel)
{
    Drive drive;
    drive.prepare (44100.0);   // amount jumps to its target, 1
    drive.setAmount (1.0f);    // then ramps to 24 over 441 frames

    constexpr int frames = 441;
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        buffer.setSample (0, i, 0.01f);
        buffer.setSample (1, i, 0.01f);
    }

    drive.process (buffer, frames);

    for (int i = 0; i < frames; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "frame " << i;
        if (i > 0)
        {
            ASSERT_GT (buffer.getSample (0, i), buffer.getSample (0, i - 1)) << "frame " << i;
        }
    }

    EXPECT_NEAR (buffer.getSample (0, frames - 1), 0.6 * std::tanh (0.24), 1.0e-6);
}

TEST (Drive, ProcessesNoMoreThanTheBufferHolds)
{
    // The buffer refers to the first samples of longer channels: a signal the drive changes
    // runs on past them, and there, as in the third channel, it must stay as it was.
    constexpr int held = 4, guard = 64;
    constexpr float signal = 0.5f;
    std::vector<std::vector<float>> storage (3, std::vector<float> ((size_t) (held + guard), signal));
    float* channels[] { storage[0].data(), storage[1].data(), storage[2].data() };
    juce::AudioBuffer<float> buffer (channels, 3, held);

    Drive drive;
    drive.prepare (44100.0);
    drive.setAmount (0.5f);
    drive.process (buffer, 1000);

    const auto driven = storage;
    drive.process (buffer, 0);
    drive.process (buffer, -3);
    EXPECT_EQ (storage, driven) << "no samples, or a negative count, change nothing";

    for (int ch = 0; ch < 3; ++ch)
    {
        for (int i = 0; i < held + guard; ++i)
        {
            const auto sample = storage[(size_t) ch][(size_t) i];

            if (ch < 2 && i < held)
            {
                EXPECT_NE (sample, signal) << "channel " << ch << ", sample " << i << " is driven";
            }
            else
            {
                EXPECT_EQ (sample, signal) << "channel " << ch << ", sample " << i << " is not the buffer's";
            }
        }
    }
}
