#include "processor/dsp/PlateReverb.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <memory>

using namespace dsp_test;

namespace
{
using Settings = std::array<float, PlateReverb::numParameters>;

// What the processor gives its master reverb.
constexpr Settings productSettings { 0.1f, 0.4f, 0.8f, 0.4f, 0.0f, 0.5f, 1.0f, 0.35f, 0.75f };

// Brightest, longest and largest tank the parameters allow, short of a lossless diffusion.
constexpr Settings extremeSettings { 0.0f, 0.7f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };

// The tank alone at full level, so the output is the tank's wet signal.
Settings tankOnly (float predelay)
{
    auto s = productSettings;
    s[PlateReverb::predelay] = predelay;
    s[PlateReverb::mix] = 1.0f;
    s[PlateReverb::balance] = 1.0f;
    return s;
}

/** Set up the way the processor does it: rate, prepare, parameters, prepare again. */
std::unique_ptr<PlateReverb> makeReverb (double rate, const Settings& settings = productSettings)
{
    auto reverb = std::make_unique<PlateReverb>();
    reverb->setSampleRate (rate);
    reverb->prepare();

    for (int i = 0; i < PlateReverb::numParameters; ++i)
        reverb->setParameter (i, settings[(size_t) i]);

    reverb->prepare();
    return reverb;
}

struct Stereo
{
    std::vector<float> left, right;

    size_t size() const { return left.size(); }
};

Stereo silence (double rate, double seconds)
{
    const auto n = (size_t) (rate * seconds);
    return { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
}

/** Runs a signal through in blocks, in place on a two-channel send buffer like the renderer. */
Stereo run (PlateReverb& reverb, const Stereo& in, const std::vector<int>& blockSizes = { 512 })
{
    Stereo out { in.left, in.right };
    const auto maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
    juce::AudioBuffer<float> send (2, maxBlock);

    size_t pos = 0;
    for (size_t block = 0; pos < in.size(); ++block)
    {
        const auto n = (int) std::min ((size_t) blockSizes[block % blockSizes.size()], in.size() - pos);
        send.copyFrom (0, 0, in.left.data() + pos, n);
        send.copyFrom (1, 0, in.right.data() + pos, n);

        reverb.process (send, send, n);

        std::copy (send.getReadPointer (0), send.getReadPointer (0) + n, out.left.begin() + (long) pos);
        std::copy (send.getReadPointer (1), send.getReadPointer (1) + n, out.right.begin() + (long) pos);
        pos += (size_t) n;
    }

    return out;
}

Stereo impulse (double rate, double seconds)
{
    auto s = silence (rate, seconds);
    s.left[0] = 1.0f;
    s.right[0] = 0.5f;
    return s;
}

double stereoRms (const Stereo& s, double rate, double from, double to)
{
    const auto start = (int) (from * rate), length = (int) ((to - from) * rate);
    return std::hypot (rms (s.left, start, length), rms (s.right, start, length));
}

float maxAbsDifference (const std::vector<float>& a, size_t aStart, const std::vector<float>& b, size_t bStart, size_t length)
{
    float worst = 0.0f;
    for (size_t i = 0; i < length; ++i)
        worst = std::max (worst, std::abs (a[aStart + i] - b[bStart + i]));
    return worst;
}

float peak (const std::vector<float>& s)
{
    float p = 0.0f;
    for (auto x : s)
        p = std::max (p, std::abs (x));
    return p;
}
} // namespace

class PlateReverbImpulse : public ::testing::TestWithParam<double> {};

TEST_P (PlateReverbImpulse, TailRingsThenDecays)
{
    const auto rate = GetParam();
    auto reverb = makeReverb (rate);
    run (*reverb, silence (rate, 0.5));   // lets the first block's smoothing reach its targets

    const auto out = run (*reverb, impulse (rate, 4.0));

    ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));

    const auto early = stereoRms (out, rate, 0.1, 0.4);
    EXPECT_GT (early, 1.0e-4);
    EXPECT_LT (stereoRms (out, rate, 0.4, 0.7), early);
    EXPECT_LT (stereoRms (out, rate, 1.5, 1.8), 1.0e-2 * early);
    EXPECT_LT (stereoRms (out, rate, 3.5, 4.0), 1.0e-5 * early);
    EXPECT_LT (peak (out.left), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, PlateReverbImpulse, ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

struct NoiseCase
{
    double rate;
    Settings settings;
    std::vector<int> blockSizes;
    double maxLevelAfterElevenSeconds;   // relative to the first 200 ms of the tail
};

class PlateReverbNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P (PlateReverbNoise, StaysBoundedAndDecaysToNormalSilence)
{
    const auto& c = GetParam();
    const juce::ScopedNoDenormals noDenormals;   // as the renderer runs

    auto reverb = makeReverb (c.rate, c.settings);
    const auto noiseLength = (int) c.rate;
    Stereo in { whiteNoise (noiseLength, 0.5f, 1), whiteNoise (noiseLength, 0.5f, 2) };
    const auto tail = silence (c.rate, 12.0);
    in.left.insert (in.left.end(), tail.left.begin(), tail.left.end());
    in.right.insert (in.right.end(), tail.right.begin(), tail.right.end());

    const auto out = run (*reverb, in, c.blockSizes);

    ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));
    EXPECT_LT (std::max (peak (out.left), peak (out.right)), 4.0f);

    const auto justAfter = stereoRms (out, c.rate, 1.0, 1.2);
    EXPECT_GT (justAfter, 1.0e-3);

    // Second by second the tail only falls, until it reaches the anti-denormal floor.
    for (double t = 1.0; t < 12.0; t += 1.0)
    {
        const auto now = stereoRms (out, c.rate, t, t + 1.0);
        const auto next = stereoRms (out, c.rate, t + 1.0, t + 2.0);
        EXPECT_TRUE (next < now || next < 1.0e-15 * justAfter) << "second " << t;
    }

    EXPECT_LT (stereoRms (out, c.rate, 12.0, 13.0), c.maxLevelAfterElevenSeconds * justAfter);

    const auto lastSecond = (size_t) (12.0 * c.rate);
    const std::vector<float> endL (out.left.begin() + (long) lastSecond, out.left.end());
    const std::vector<float> endR (out.right.begin() + (long) lastSecond, out.right.end());
    EXPECT_EQ (countSubnormals (endL) + countSubnormals (endR), 0);
}

INSTANTIATE_TEST_SUITE_P (RatesAndSettings, PlateReverbNoise, ::testing::Values (
    NoiseCase { 22050.0, productSettings, { 512 }, 1.0e-6 },
    NoiseCase { 44100.0, productSettings, { 512 }, 1.0e-6 },
    NoiseCase { 48000.0, productSettings, { 1, 64, 333, 1024 }, 1.0e-6 },
    NoiseCase { 96000.0, productSettings, { 480 }, 1.0e-6 },
    NoiseCase { 192000.0, productSettings, { 4096 }, 1.0e-6 },
    // a tail of many seconds; below 31 kHz the unlimited damping filters would run away here
    NoiseCase { 22050.0, extremeSettings, { 256 }, 0.2 },
    NoiseCase { 30000.0, extremeSettings, { 256 }, 0.2 },
    NoiseCase { 44100.0, extremeSettings, { 512 }, 0.01 },
    NoiseCase { 192000.0, extremeSettings, { 512 }, 0.01 }));

class PlateReverbWithoutFlushToZero : public ::testing::TestWithParam<double> {};

// The filters' tiny offset leaves the silent tank on a normal-range floor, so even a host that
// runs without flush-to-zero never sees the tail decay through the slow denormal range.
TEST_P (PlateReverbWithoutFlushToZero, LongSilenceNeverReachesDenormals)
{
    const auto rate = GetParam();
    struct DenormalsAllowed
    {
        const bool wereDisabled = juce::FloatVectorOperations::areDenormalsDisabled();
        DenormalsAllowed()  { juce::FloatVectorOperations::disableDenormalisedNumberSupport (false); }
        ~DenormalsAllowed() { juce::FloatVectorOperations::disableDenormalisedNumberSupport (wereDisabled); }
    } const denormalsAllowed;

    auto reverb = makeReverb (rate);
    run (*reverb, Stereo { whiteNoise ((int) rate, 0.5f, 3), whiteNoise ((int) rate, 0.5f, 4) });

    int subnormals = 0;
    for (int second = 0; second < 40; ++second)
    {
        const auto out = run (*reverb, silence (rate, 1.0));
        subnormals += countSubnormals (out.left) + countSubnormals (out.right);
    }

    EXPECT_EQ (subnormals, 0);
}

INSTANTIATE_TEST_SUITE_P (Rates, PlateReverbWithoutFlushToZero, ::testing::Values (22050.0, 48000.0));

TEST (PlateReverb, FilterLimitOnlyActsWhereTheFiltersWouldBeUnstable)
{
    // 18500 Hz is the highest cutoff the damping and bandwidth parameters can ask for, so at
    // these rates the filters keep exactly the coefficients they always had.
    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        EXPECT_GT (makeReverb (rate)->getFilterCutoffLimit(), 18500.0f) << rate;

    // At 22.05 kHz the product's 16660 Hz damping would be unstable, and the limit takes over.
    EXPECT_LT (makeReverb (22050.0)->getFilterCutoffLimit(), 16660.0f);
}

struct PredelayCase
{
    double rate;
    float predelay;
    int expectedLength;   // the parameter's 0..200 ms in samples
};

class PlateReverbPredelay : public ::testing::TestWithParam<PredelayCase> {};

TEST_P (PlateReverbPredelay, ZeroPredelayDelaysByExactlyOneSample)
{
    const auto& c = GetParam();
    auto withoutPredelay = makeReverb (c.rate, tankOnly (0.0f));
    auto withPredelay = makeReverb (c.rate, tankOnly (c.predelay));

    run (*withoutPredelay, silence (c.rate, 1.0));
    run (*withPredelay, silence (c.rate, 1.0));

    const auto reference = run (*withoutPredelay, impulse (c.rate, 1.0));
    const auto delayed = run (*withPredelay, impulse (c.rate, 1.0));
    ASSERT_GT (peak (reference.left), 1.0e-3f);

    // A line of length N delays by N samples, so length 0 must behave as a length of 1.
    const auto length = reference.size() - (size_t) c.expectedLength - 1;
    const auto lag = (size_t) c.expectedLength - 1;
    const auto tolerance = 1.0e-6f * peak (reference.left);

    EXPECT_LT (maxAbsDifference (delayed.left, lag + 1, reference.left, 1, length), tolerance);
    EXPECT_LT (maxAbsDifference (delayed.right, lag + 1, reference.right, 1, length), tolerance);

    // Neither a zero nor a two-sample delay for length 0 would line up.
    EXPECT_GT (maxAbsDifference (delayed.left, lag + 2, reference.left, 1, length), 100.0f * tolerance);
    EXPECT_GT (maxAbsDifference (delayed.left, lag, reference.left, 1, length), 100.0f * tolerance);
}

INSTANTIATE_TEST_SUITE_P (Lengths, PlateReverbPredelay, ::testing::Values (
    PredelayCase { 44100.0, 0.01f, 88 },      // 2 ms: 88.2 samples
    PredelayCase { 44100.0, 0.0234f, 206 },   // 4.68 ms: 206.4 samples
    PredelayCase { 96000.0, 0.013f, 249 }));  // 2.6 ms: 249.6 samples

TEST (PlateReverb, EmptyBlockChangesNothing)
{
    constexpr double rate = 48000.0;
    auto plain = makeReverb (rate);
    auto interrupted = makeReverb (rate);

    const Stereo noise { whiteNoise (2048, 0.5f, 5), whiteNoise (2048, 0.5f, 6) };
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::AudioBuffer<float> empty (2, 0);

    for (int block = 0; block < 4; ++block)
    {
        for (auto* buffer : { &a, &b })
        {
            buffer->copyFrom (0, 0, noise.left.data() + block * 512, 512);
            buffer->copyFrom (1, 0, noise.right.data() + block * 512, 512);
        }

        plain->process (a, a, 512);

        if (block == 2)
        {
            const juce::AudioBuffer<float> before (b);
            std::feclearexcept (FE_ALL_EXCEPT);

            interrupted->process (b, b, 0);
            interrupted->process (empty, empty, 512);

            EXPECT_FALSE (std::fetestexcept (FE_DIVBYZERO | FE_INVALID)) << "no smoothing step over 0 samples";

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (b.getSample (ch, i), before.getSample (ch, i));
        }

        interrupted->process (b, b, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << " sample " << i;
    }
}

struct SizeChangeCase
{
    const char* name;
    float predelay;
    double changeAfterSeconds;
    float newSize;
    bool tailSurvives;   // what was still in the predelay and the reflections keeps playing
};

class PlateReverbSizeChange : public ::testing::TestWithParam<SizeChangeCase> {};

TEST_P (PlateReverbSizeChange, ClearsTheTankButNotThePredelayOrReflections)
{
    const auto& c = GetParam();
    constexpr double rate = 44100.0;

    auto settings = productSettings;
    settings[PlateReverb::predelay] = c.predelay;
    auto changed = makeReverb (rate, settings);
    auto reference = makeReverb (rate, settings);

    run (*changed, silence (rate, 0.5));
    run (*reference, silence (rate, 0.5));

    const auto before = impulse (rate, c.changeAfterSeconds);
    run (*changed, before);
    run (*reference, before);

    changed->setParameter (PlateReverb::size, c.newSize);

    const auto afterChange = run (*changed, silence (rate, 0.6));
    const auto afterReference = run (*reference, silence (rate, 0.6));
    const auto referenceRms = stereoRms (afterReference, rate, 0.0, 0.6);
    ASSERT_GT (referenceRms, 1.0e-4);

    if (c.tailSurvives)
    {
        const auto tolerance = 1.0e-6f * peak (afterReference.left);
        EXPECT_LT (maxAbsDifference (afterChange.left, 0, afterReference.left, 0, afterChange.size()), tolerance);
        EXPECT_LT (maxAbsDifference (afterChange.right, 0, afterReference.right, 0, afterChange.size()), tolerance);
    }
    else
    {
        EXPECT_LT (stereoRms (afterChange, rate, 0.0, 0.6), 1.0e-2 * referenceRms);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PlateReverbSizeChange, ::testing::Values (
    // the tank rings on its own: the tail stops
    SizeChangeCase { "TankRinging", 0.0f, 0.3, 0.8f, false },
    SizeChangeCase { "TankRingingSameSize", 0.0f, 0.3, 0.5f, false },
    // the impulse is still inside the 100 ms predelay and the reflections: nothing is lost
    SizeChangeCase { "StillInPredelay", 0.5f, 0.05, 0.5f, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
