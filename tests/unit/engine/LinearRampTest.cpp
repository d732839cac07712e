// The smoothing record shared by the parameters, the voices and the master chain.
#include "LinearRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Draws values in order and advances the caller's ramp, since it is taken by reference; a
    // second call goes on where the first stopped.
    std::vector<float> take (LinearRamp& ramp, int count)
    {
        std::vector<float> values;

        for (int i = 0; i < count; ++i)
            values.push_back (ramp.getNextValue());

        return values;
    }
}

TEST (LinearRamp, NewRampHoldsItsStartValueUntilItGetsATarget)
{
    LinearRamp ramp;

    EXPECT_EQ (ramp.getLength(), 441);
    EXPECT_FALSE (ramp.isRamping());

    for (auto v : take (ramp, 1000))
        ASSERT_EQ (v, 0.01f);
}

TEST (LinearRamp, RisesInEqualStepsAndLandsExactlyOnTheTarget)
{
    LinearRamp ramp;
    ramp.setTarget (1.0f);

    const auto values = take (ramp, 1000);
    // One step is 0.99 / 441, about 0.002245. The first value drawn already lies one step above
    // the start, so index i holds i + 1 steps.
    const auto step = (1.0f - 0.01f) / 441.0f;

    for (int i = 0; i < 440; ++i)
    {
        ASSERT_NEAR (values[(size_t) i], 0.01f + (float) (i + 1) * step, 1.0e-5f) << "value " << i;

        if (i > 0)
        {
            ASSERT_GT (values[(size_t) i], values[(size_t) i - 1]) << "value " << i;
        }
    }

    // Index 440 is the 441st value. The comparison is exact, so the last step has to land on the
    // target itself and not on a rounded sum of steps.
    for (size_t i = 440; i < values.size(); ++i)
        ASSERT_EQ (values[i], 1.0f) << "value " << i;

    EXPECT_FALSE (ramp.isRamping());
}

TEST (LinearRamp, TheSameTargetDuringARampLeavesItRunning)
{
    LinearRamp twice, once;
    twice.setTarget (1.0f);
    once.setTarget (1.0f);

    take (twice, 100);
    take (once, 100);
    // A restart here would spread the remaining distance over 441 new values, and the two
    // sequences would part at once.
    twice.setTarget (1.0f);

    EXPECT_EQ (take (twice, 500), take (once, 500));
}

TEST (LinearRamp, ANewTargetDuringARampStartsAFullRampFromWhereItIs)
{
    LinearRamp ramp;
    ramp.setTarget (1.0f);
    const auto reached = take (ramp, 100).back();

    // With about 0.2345 reached after 100 values, the new step is that distance over 441, not the
    // old step reversed.
    ramp.setTarget (0.0f);
    const auto values = take (ramp, 441);

    EXPECT_NEAR (values.front(), reached - reached / 441.0f, 1.0e-5f);
    EXPECT_NEAR (values[219], reached - 220.0f * reached / 441.0f, 1.0e-4f);
    EXPECT_GT (values[439], 0.0f);
    EXPECT_EQ (values[440], 0.0f);
}

TEST (LinearRamp, ResetDerivesTheLengthFromTheRateAndStandsAtTheTarget)
{
    struct Case { double rate, seconds; int length; };

    // The length is rate times seconds, cut down to a whole number: 220.5 gives 220 and 0.99 gives
    // 0.
    for (auto c : { Case { 48000.0, 0.01, 480 }, Case { 44100.0, 0.01, 441 }, Case { 96000.0, 0.01, 960 },
                    Case { 22050.0, 0.01, 220 }, Case { 99.0, 0.01, 0 } })
    {
        LinearRamp ramp;
        ramp.setTarget (0.5f);
        take (ramp, 10);
        // Ten values in, the ramp is still far from 0.5; reset has to drop the rest and stand on
        // the target.
        ramp.reset (c.rate, c.seconds);

        EXPECT_EQ (ramp.getLength(), c.length) << c.rate;
        EXPECT_FALSE (ramp.isRamping()) << c.rate;
        EXPECT_EQ (ramp.getCurrentValue(), 0.5f) << c.rate;
        EXPECT_EQ (ramp.getNextValue(), 0.5f) << c.rate;

        // A length of 0 would make the index c.length - 2 below fall outside the vector.
        if (c.length > 0)
        {
            ramp.setTarget (1.5f);
            // The ramp takes exactly `length` values to arrive.
            const auto values = take (ramp, c.length);
            EXPECT_LT (values[(size_t) c.length - 2], 1.5f) << c.rate;
            EXPECT_EQ (values[(size_t) c.length - 1], 1.5f) << c.rate;
        }
    }
}

TEST (LinearRamp, ALengthOfZeroJumpsAtOnce)
{
    LinearRamp ramp;
    // 50 * 0.01 is 0.5, which is cut to 0.
    ramp.reset (50.0, 0.01);
    ASSERT_EQ (ramp.getLength(), 0);

    for (auto target : { 1.0f, -0.25f, 3.0f })
    {
        ramp.setTarget (target);
        EXPECT_EQ (ramp.getCurrentValue(), target);
        EXPECT_EQ (ramp.getNextValue(), target);
        EXPECT_EQ (ramp.getNextValue(), target);
    }
}

TEST (LinearRamp, CopiesCarryTheRampInProgress)
{
    LinearRamp ramp;
    ramp.reset (48000.0, 0.01);
    ramp.setTarget (2.0f);
    take (ramp, 17);

    LinearRamp copy (ramp);
    // After 17 of 480 values 463 are left, so 600 values cover the landing as well.
    EXPECT_EQ (take (copy, 600), take (ramp, 600));
}
