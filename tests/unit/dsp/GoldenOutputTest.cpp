#include "processor/dsp/Drive.h"
#include "processor/dsp/PlateReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The reverb and the drive must keep producing exactly these outputs: any change to their
// arithmetic or to the order of their reads and writes, however harmless it sounds, shows up
// as a different hash. The values hold for this platform's libm (the reverb's filter
// coefficients use sinf, the drive tanhf); a new platform needs them taken again, from a
// build known to be right.

namespace
{
std::uint64_t fnv1a (std::uint64_t hash, float x) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));

    for (int i = 0; i < 4; ++i)
    {
        hash ^= (bits >> (8 * i)) & 0xffu;
        hash *= 1099511628211ull;
    }

    return hash;
}

constexpr std::uint64_t fnvOffset = 14695981039346656037ull;

/** White noise in -0.5..0.5 from a 32-bit xorshift (so the same on every standard library),
    with a full-scale impulse every half second. */
std::vector<float> noiseWithImpulses (double rate, double seconds, std::uint32_t seed)
{
    std::vector<float> out ((size_t) (rate * seconds));
    auto state = seed;

    for (size_t i = 0; i < out.size(); ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = (float) (state >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }

    for (size_t i = 0; i < out.size(); i += (size_t) (rate / 2.0))
        out[i] = 1.0f;

    return out;
}

struct GoldenCase
{
    double rate;
    float settings[PlateReverb::numParameters];
    std::vector<int> blockSizes;
    bool changeSettings;   // a parameter every few blocks, the size now and then
};

/** The reverb set up as the processor does, run in place over ten seconds; the hash of both
    output channels, block by block. */
std::uint64_t reverbHash (const GoldenCase& c)
{
    auto reverb = std::make_unique<PlateReverb>();
    reverb->setSampleRate (c.rate);
    reverb->prepare();

    for (int i = 0; i < PlateReverb::numParameters; ++i)
        reverb->setParameter (i, c.settings[i]);

    reverb->prepare();

    const auto left = noiseWithImpulses (c.rate, 10.0, 0x1234567u);
    const auto right = noiseWithImpulses (c.rate, 10.0, 0x89abcdeu);
    const auto maxBlock = *std::max_element (c.blockSizes.begin(), c.blockSizes.end());
    juce::AudioBuffer<float> buffer (2, maxBlock);
    auto hash = fnvOffset;
    std::uint32_t changes = 12345u;

    for (size_t start = 0, block = 0; start < left.size(); ++block)
    {
        const auto n = (int) std::min ((size_t) c.blockSizes[block % c.blockSizes.size()], left.size() - start);
        buffer.copyFrom (0, 0, left.data() + start, n);
        buffer.copyFrom (1, 0, right.data() + start, n);

        if (c.changeSettings && block % 8 == 0)
        {
            changes = changes * 1664525u + 1013904223u;
            const auto index = (int) (changes >> 28) % PlateReverb::numParameters;
            const auto value = (float) ((changes >> 8) & 0xffffu) / 65535.0f;

            if (index != PlateReverb::size || block % 64 == 0)
                reverb->setParameter (index, index == PlateReverb::tankDiffusion ? 0.7f * value : value);
        }

        reverb->process (buffer, buffer, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                hash = fnv1a (hash, buffer.getSample (ch, i));

        start += (size_t) n;
    }

    return hash;
}

/** The drive with an amount that moves now and then, over two seconds of the same noise. */
std::uint64_t driveHash (double rate)
{
    Drive drive;
    drive.prepare (rate);
    const auto left = noiseWithImpulses (rate, 2.0, 0x2468aceu);
    const auto right = noiseWithImpulses (rate, 2.0, 0x13579bdu);
    juce::AudioBuffer<float> buffer (2, 512);
    auto hash = fnvOffset;

    for (size_t start = 0, block = 0; start < left.size(); ++block)
    {
        const auto n = (int) std::min ((size_t) (block % 2 == 0 ? 512 : 61), left.size() - start);

        if (block % 11 == 0)
            drive.setAmount (block % 33 == 0 ? 0.0f : (float) (block % 7) / 6.0f);

        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, 3.0f * left[start + (size_t) i]);
            buffer.setSample (1, i, 3.0f * right[start + (size_t) i]);
        }

        drive.process (buffer, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                hash = fnv1a (hash, buffer.getSample (ch, i));

        start += (size_t) n;
    }

    return hash;
}

// What the processor gives its master reverb.
constexpr float productSettings[] { 0.1f, 0.4f, 0.8f, 0.4f, 0.0f, 0.5f, 1.0f, 0.35f, 0.75f };
constexpr float smallestSettings[] { 0.0f, 0.0f, 0.5f, 0.2f, 0.0f, 0.0f, 1.0f, 0.6f, 0.5f };

std::vector<GoldenCase> goldenCases()
{
    const auto with = [] (double rate, const float (&s)[PlateReverb::numParameters], std::vector<int> blocks, bool changes)
    {
        GoldenCase c { rate, {}, std::move (blocks), changes };
        std::copy (s, s + PlateReverb::numParameters, c.settings);
        return c;
    };

    return {
        with (44100.0, productSettings, { 512 }, false),
        with (48000.0, productSettings, { 512 }, false),
        with (44100.0, productSettings, { 64 }, false),
        with (48000.0, productSettings, { 64 }, false),
        with (48000.0, productSettings, { 1, 7, 64, 333, 512, 2, 128 }, false),
        with (48000.0, productSettings, { 64, 512, 33 }, true),
        with (96000.0, productSettings, { 256 }, true),
        with (8000.0, smallestSettings, { 64, 5 }, true),   // lines short enough for sample by sample
    };
}

constexpr std::uint64_t expectedReverbHashes[] {
    0x55535d55da901cfbull,
    0x24dc988a657837ddull,
    0x118fa90858b98fe7ull,
    0xffabe93d3cac62bdull,
    0xff93bb1429bcd4b3ull,
    0xf3e9f6f5ced22605ull,
    0x85f26664f52bfadaull,
    0xef644d24ccdd6090ull,
};

constexpr std::uint64_t expectedDriveHashes[] { 0x196f363b9005818bull, 0x45398f64b91031e3ull };
} // namespace

TEST (PlateReverbGolden, OutputIsUnchangedToTheBit)
{
    const auto cases = goldenCases();
    ASSERT_EQ (cases.size(), std::size (expectedReverbHashes));

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (reverbHash (cases[i]), expectedReverbHashes[i]) << "case " << i << " at " << cases[i].rate << " Hz";
}

TEST (PlateReverbGolden, SameWithDenormalsFlushed)
{
    // The renderer runs with denormals flushed; the product settings never reach them, so the
    // output is the same either way.
    const juce::ScopedNoDenormals noDenormals;
    const auto cases = goldenCases();
    EXPECT_EQ (reverbHash (cases[1]), expectedReverbHashes[1]);
}

TEST (DriveGolden, OutputIsUnchangedToTheBit)
{
    EXPECT_EQ (driveHash (44100.0), expectedDriveHashes[0]);
    EXPECT_EQ (driveHash (48000.0), expectedDriveHashes[1]);
}
