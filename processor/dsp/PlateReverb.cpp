#include "PlateReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define QX41_PLATE_REVERB_SSE2 1
#else
 #define QX41_PLATE_REVERB_SSE2 0
#endif

namespace
{
constexpr float cutoffRangeHz = 18400.0f;
constexpr float minCutoffHz = 100.0f;
constexpr float decayRange = 0.7995f;   // keeps the tank's loop gain below 1
constexpr float minDecay = 0.005f;
constexpr float maxPredelayMs = 200.0f;

constexpr float diffuserSeconds[] = { 0.0048f, 0.0036f, 0.0127f, 0.0093f };
constexpr float diffuserGains[] = { 0.75f, 0.75f, 0.625f, 0.625f };

constexpr float leftReflectionSeconds = 0.089f;
constexpr float rightReflectionSeconds = 0.069f;
constexpr float leftReflectionTapSeconds[] = { 0.0219f, 0.0354f, 0.0389f, 0.0414f, 0.0692f, 0.0f };
constexpr float rightReflectionTapSeconds[] = { 0.011f, 0.0182f, 0.0189f, 0.0213f, 0.0431f, 0.0f };
constexpr double reflectionTapGains[] = { 0.6, 0.4, 0.3, 0.3, 0.1, 0.1 };
constexpr int reflectionTaps = (int) std::size (reflectionTapGains);

constexpr double wetScale = 0.6;

template <std::size_t N>
constexpr int count (const float (&)[N]) noexcept { return (int) N; }

// Truncated to whole samples and clamped to the line capacity; anything not above 0 (NaN too) gives 0.
int clampedSamples (float samples) noexcept
{
    if (! (samples > 0.0f))
        return 0;

    if (samples >= (float) ReverbDelayLine::capacity)
        return ReverbDelayLine::capacity;

    return (int) samples;
}

//==============================================================================
// Four floats or two doubles side by side. Each lane gets exactly the single operations the
// scalar code would do, in the same order, so the results are the same to the bit.
#if QX41_PLATE_REVERB_SSE2
struct Float4
{
    __m128 v;

    static Float4 of (float a, float b, float c, float d) noexcept  { return { _mm_setr_ps (a, b, c, d) }; }
    static Float4 all (float a) noexcept                            { return { _mm_set1_ps (a) }; }
    static Float4 load (const float* p) noexcept                    { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept                            { _mm_storeu_ps (p, v); }
    void storeLow2 (float* p) const noexcept                        { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    void storeHigh2 (float* p) const noexcept                       { _mm_storeh_pi (reinterpret_cast<__m64*> (p), v); }

    // Two consecutive floats in lanes 0 and 1 (2 and 3 are 0).
    static Float4 load2 (const float* p) noexcept
    {
        return { _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))) };
    }

    // a0 b0 a1 b1, and a2 b2 a3 b3.
    static Float4 interleaveLow (Float4 a, Float4 b) noexcept       { return { _mm_unpacklo_ps (a.v, b.v) }; }
    static Float4 interleaveHigh (Float4 a, Float4 b) noexcept      { return { _mm_unpackhi_ps (a.v, b.v) }; }

    template <int index>
    float lane() const noexcept                                     { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (index, index, index, index))); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept           { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept           { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept           { return { _mm_mul_ps (a.v, b.v) }; }
};

struct Double2
{
    __m128d v;

    static Double2 all (double a) noexcept                          { return { _mm_set1_pd (a) }; }

    // Two consecutive floats, widened.
    static Double2 load2 (const float* p) noexcept
    {
        return { _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)))) };
    }

    // Lanes 0 and 1, or 2 and 3, of four floats, widened.
    static Double2 ofLow (Float4 x) noexcept                        { return { _mm_cvtps_pd (x.v) }; }
    static Double2 ofHigh (Float4 x) noexcept                       { return { _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)) }; }

    // Both lanes rounded to float, in lanes 0 and 1 (2 and 3 are 0).
    Float4 toFloats() const noexcept                                { return { _mm_cvtpd_ps (v) }; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept        { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept        { return { _mm_sub_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept        { return { _mm_mul_pd (a.v, b.v) }; }
};
#else
struct Float4
{
    float v[4];

    static Float4 of (float a, float b, float c, float d) noexcept  { return { { a, b, c, d } }; }
    static Float4 all (float a) noexcept                            { return { { a, a, a, a } }; }
    static Float4 load (const float* p) noexcept                    { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept                            { std::copy (v, v + 4, p); }
    void storeLow2 (float* p) const noexcept                        { std::copy (v, v + 2, p); }
    void storeHigh2 (float* p) const noexcept                       { std::copy (v + 2, v + 4, p); }
    static Float4 load2 (const float* p) noexcept                   { return { { p[0], p[1], 0.0f, 0.0f } }; }
    static Float4 interleaveLow (Float4 a, Float4 b) noexcept       { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
    static Float4 interleaveHigh (Float4 a, Float4 b) noexcept      { return { { a.v[2], b.v[2], a.v[3], b.v[3] } }; }

    template <int index>
    float lane() const noexcept                                     { return v[index]; }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept           { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept           { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept           { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
};

struct Double2
{
    double v[2];

    static Double2 all (double a) noexcept                          { return { { a, a } }; }
    static Double2 load2 (const float* p) noexcept                  { return { { (double) p[0], (double) p[1] } }; }
    static Double2 ofLow (Float4 x) noexcept                        { return { { (double) x.v[0], (double) x.v[1] } }; }
    static Double2 ofHigh (Float4 x) noexcept                       { return { { (double) x.v[2], (double) x.v[3] } }; }
    Float4 toFloats() const noexcept                                { return Float4::of ((float) v[0], (float) v[1], 0.0f, 0.0f); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept        { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept        { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept        { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
};
#endif

//==============================================================================
// The input and tank filters in the four lanes, step for step ReverbLowPass::process().
struct FilterLanes
{
    Float4 f, damping, low, band, high, notch;

    void loadCoefficients (ReverbLowPass* const (&filters)[4]) noexcept
    {
        f = Float4::of (filters[0]->getCoefficient(), filters[1]->getCoefficient(),
                        filters[2]->getCoefficient(), filters[3]->getCoefficient());
    }

    void load (ReverbLowPass* const (&filters)[4]) noexcept
    {
        loadCoefficients (filters);
        damping = Float4::of (filters[0]->getDamping(), filters[1]->getDamping(), filters[2]->getDamping(), filters[3]->getDamping());

        const ReverbLowPass::State s[] = { filters[0]->getState(), filters[1]->getState(), filters[2]->getState(), filters[3]->getState() };
        low = Float4::of (s[0].low, s[1].low, s[2].low, s[3].low);
        band = Float4::of (s[0].band, s[1].band, s[2].band, s[3].band);
        high = Float4::of (s[0].high, s[1].high, s[2].high, s[3].high);
        notch = Float4::of (s[0].notch, s[1].notch, s[2].notch, s[3].notch);
    }

    void store (ReverbLowPass* const (&filters)[4]) const noexcept
    {
        filters[0]->setState ({ low.lane<0>(), band.lane<0>(), high.lane<0>(), notch.lane<0>() });
        filters[1]->setState ({ low.lane<1>(), band.lane<1>(), high.lane<1>(), notch.lane<1>() });
        filters[2]->setState ({ low.lane<2>(), band.lane<2>(), high.lane<2>(), notch.lane<2>() });
        filters[3]->setState ({ low.lane<3>(), band.lane<3>(), high.lane<3>(), notch.lane<3>() });
    }

    Float4 process (Float4 x) noexcept
    {
        const auto antiDenormal = Float4::all (1.0e-25f);

        for (int i = 0; i < ReverbLowPass::oversampling - 1; ++i)
        {
            low = low + f * band + antiDenormal;
            band = band + f * (x - low - damping * band);
        }

        low = low + f * band + antiDenormal;
        high = x - low - damping * band;
        notch = low + high;
        band = band + f * high;
        return low;
    }
};

//==============================================================================
// A chunk works on each line as a whole: a position moves on one sample at a time exactly as
// ReverbDelayLine::advance() moves it, so over a chunk it covers a few stretches of
// consecutive slots. This calls fn (first sample, slot, stretch length) for each stretch.
template <typename Fn>
void forEachStretch (int position, int length, int numSamples, Fn&& fn) noexcept
{
    for (int k = 0; k < numSamples;)
    {
        // A position at or past the end (a line of length 0 included) wraps after one sample.
        const auto stretch = std::min (std::max (length - position, 1), numSamples - k);
        fn (k, position, stretch);
        k += stretch;
        position += stretch;

        if (position >= length)
            position = 0;
    }
}

void copyFloats (const float* source, float* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        Float4::load (source + i).store (destination + i);

    for (; i < numSamples; ++i)
        destination[i] = source[i];
}

// What the slots from a position on hold, one per sample of the chunk.
void readSlots (const ReverbDelayLine& line, int position, int numSamples, float* out) noexcept
{
    const auto* buffer = line.data();
    forEachStretch (position, line.getLength(), numSamples, [&] (int k, int slot, int stretch)
    {
        copyFloats (buffer + slot, out + k, stretch);
    });
}

// The same values in place where the slots run on without wrapping, else copied to spare.
const float* slotsFrom (const ReverbDelayLine& line, int position, int numSamples, float* spare) noexcept
{
    if (position + numSamples <= line.getLength())
        return line.data() + position;

    readSlots (line, position, numSamples, spare);
    return spare;
}

// The line's inputs for the chunk, one per sample, written where the line writes them.
void writeInputs (ReverbDelayLine& line, int numSamples, const float* in) noexcept
{
    auto* buffer = line.data();
    forEachStretch (line.getWritePosition(), line.getLength(), numSamples, [&] (int k, int slot, int stretch)
    {
        copyFloats (in + k, buffer + slot, stretch);
    });
}

// ReverbDelayLine::allpass() for every sample of the chunk, with one gain or a gain per sample.
template <typename Gain>
void allpassChunk (ReverbDelayLine& line, int numSamples, Gain gainAt, float* signal) noexcept
{
    auto* buffer = line.data();
    const auto length = line.getLength();
    auto position = line.getWritePosition();

    for (int k = 0; k < numSamples;)
    {
        // As forEachStretch(): slots inside a stretch are all different, so its samples do
        // not depend on each other.
        const auto stretch = std::min (std::max (length - position, 1), numSamples - k);
        float* __restrict stored = buffer + position;
        float* __restrict x = signal + k;
        const auto gains = gainAt.from (k);
        int i = 0;

        for (; i + 4 <= stretch; i += 4)
        {
            const auto in = Float4::load (x + i);
            const auto g = gains.four (i);
            const auto y = Float4::load (stored + i) - g * in;
            (in + g * y).store (stored + i);
            y.store (x + i);
        }

        for (; i < stretch; ++i)
        {
            const auto in = x[i];
            const auto g = gains.one (i);
            const auto y = stored[i] - g * in;
            stored[i] = in + g * y;
            x[i] = y;
        }

        k += stretch;
        position += stretch;

        if (position >= length)
            position = 0;
    }
}

struct FixedGain
{
    float gain;
    FixedGain from (int) const noexcept          { return *this; }
    Float4 four (int) const noexcept             { return Float4::all (gain); }
    float one (int) const noexcept               { return gain; }
};

struct GainPerSample
{
    const float* gains;
    GainPerSample from (int k) const noexcept    { return { gains + k }; }
    Float4 four (int k) const noexcept           { return Float4::load (gains + k); }
    float one (int k) const noexcept             { return gains[k]; }
};

// How many samples back a read at a position finds its value written: the delay itself for
// the slot about to be written, less for a position ahead of it. after says whether the read
// comes after the sample's write and step, as the tank's taps do, or before, as the
// reflection taps do. 0 when the read can find the very sample just written.
int readAge (const ReverbDelayLine& line, int position, bool after) noexcept
{
    const auto length = line.getLength();
    const auto write = line.getWritePosition();

    if (length <= 1)
        return after ? 0 : 1;

    if (write >= length || position >= length)
        return 0;

    auto ahead = position + (after ? 1 : 0) - write;

    if (ahead < 0)
        ahead += length;

    if (ahead >= length)
        ahead -= length;

    if (after)
        return ahead == 0 ? 0 : length - ahead;

    return ahead == 0 ? length : length - ahead;
}
} // namespace

PlateReverb::PlateReverb() noexcept
{
    prepare();
}

void PlateReverb::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    samplesPerMs = (int) (sampleRate / 1000.0f);
}

int PlateReverb::toSamples (float seconds) const noexcept
{
    return clampedSamples (seconds * sampleRate);
}

int PlateReverb::toTankSamples (float seconds) const noexcept
{
    return clampedSamples (seconds * sizeStored.load (std::memory_order_relaxed) * sampleRate);
}

void PlateReverb::prepare() noexcept
{
    filterUpdateCounter = 0;

    for (auto* filter : { &inputLeftFilter, &inputRightFilter, &tankLeftFilter, &tankRightFilter })
    {
        filter->setSampleRate (sampleRate);
        filter->reset();
    }

    predelayLine.clear();
    predelayLine.setLength (clampedSamples (predelayStored.load (std::memory_order_relaxed)));

    setInputLengths();

    tankRebuildPending.store (false, std::memory_order_relaxed);
    setTankLengths();

    setReflectionLengths();
    chunkLength = chunkLimit();
}

void PlateReverb::setInputLengths() noexcept
{
    ReverbDelayLine* diffusers[] = { &diffuser1, &diffuser2, &diffuser3, &diffuser4 };

    for (int i = 0; i < 4; ++i)
    {
        diffusers[i]->clear();
        diffusers[i]->setLength (toSamples (diffuserSeconds[i]));
        diffusers[i]->setGain (diffuserGains[i]);
    }
}

void PlateReverb::setTankLengths() noexcept
{
    struct TankLine
    {
        ReverbDelayLine& line;
        float seconds;
        int numTaps;
        float tapSeconds[3];
    };

    // Lengths and tap offsets at size 1; the wet outputs read the taps in this order.
    const TankLine lines[] = {
        { leftAllpass1, 0.02f, 0, {} },
        { leftDelay1, 0.15f, 3, { 0.067f, 0.011f, 0.121f } },
        { leftAllpass2, 0.06f, 2, { 0.006f, 0.041f } },
        { leftDelay2, 0.12f, 2, { 0.036f, 0.089f } },
        { rightAllpass1, 0.03f, 0, {} },
        { rightDelay1, 0.14f, 3, { 0.0089f, 0.099f, 0.0f } },
        { rightAllpass2, 0.089f, 2, { 0.031f, 0.011f } },
        { rightDelay2, 0.11f, 2, { 0.067f, 0.0041f } },
    };

    for (const auto& l : lines)
    {
        l.line.clear();
        l.line.setLength (toTankSamples (l.seconds));
        l.line.setNumTaps (l.numTaps);

        for (int tap = 0; tap < l.numTaps; ++tap)
            l.line.setTap (tap, toTankSamples (l.tapSeconds[tap]));
    }

    const auto diffusion = tankDiffusionStored.load (std::memory_order_relaxed);
    leftAllpass1.setGain (diffusion);
    rightAllpass1.setGain (diffusion);

    chunkLength = chunkLimit();
}

void PlateReverb::setReflectionLengths() noexcept
{
    const auto setUp = [this] (ReverbDelayLine& line, float seconds, const float (&tapSeconds)[6])
    {
        line.clear();
        line.setLength (toSamples (seconds));
        line.setNumTaps (count (tapSeconds));

        for (int i = 0; i < count (tapSeconds); ++i)
            line.setTap (i, toSamples (tapSeconds[i]));
    };

    setUp (leftReflections, leftReflectionSeconds, leftReflectionTapSeconds);
    setUp (rightReflections, rightReflectionSeconds, rightReflectionTapSeconds);
}

void PlateReverb::setParameter (int index, float value) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    switch (index)
    {
        case damping:       dampingStored.store (1.0f - value, relaxed); break;
        case tankDiffusion: tankDiffusionStored.store (value, relaxed); break;
        case bandwidth:     bandwidthStored.store (value, relaxed); break;
        case decay:         decayStored.store (value, relaxed); break;
        case predelay:      predelayStored.store (value, relaxed); break;
        case size:
            sizeStored.store (0.95f * value + 0.05f, relaxed);
            tankRebuildPending.store (true, std::memory_order_release);
            break;
        case outputGain:    outputGainStored.store (value, relaxed); break;
        case mix:           mixStored.store (value, relaxed); break;
        case balance:       balanceStored.store (value, relaxed); break;
        default:            break;
    }
}


//==============================================================================
int PlateReverb::chunkLimit() const noexcept
{
    // A chunk first reads everything it needs from before its own writes: the first tank
    // delays' oldest samples (the damping filters' inputs), the second ones' (the cross
    // feedback), the wet taps and the early reflections' taps. That is only the same as
    // sample by sample while none of those reads would find a value the chunk itself writes,
    // that is, while the chunk is no longer than the youngest value any of them reads.
    auto limit = maxChunk;

    const auto reads = [&limit] (const ReverbDelayLine& line, int position, bool after) noexcept
    {
        limit = std::min (limit, readAge (line, position, after));
    };

    for (const auto* line : { &leftDelay1, &rightDelay1, &leftDelay2, &rightDelay2 })
        reads (*line, line->getWritePosition(), false);

    for (const auto* line : { &leftDelay1, &rightDelay1, &leftAllpass2, &rightAllpass2, &leftDelay2, &rightDelay2 })
        for (int t = 0; t < line->getNumTaps(); ++t)
            reads (*line, line->getTapPosition (t), true);

    for (const auto* line : { &leftReflections, &rightReflections })
    {
        reads (*line, line->getWritePosition(), false);

        for (int t = 0; t < line->getNumTaps(); ++t)
            reads (*line, line->getTapPosition (t), false);
    }

    return limit;
}

void PlateReverb::process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const auto n = std::min ({ numSamples, in.getNumSamples(), out.getNumSamples() });

    // An empty block changes nothing, not even the smoothing steps.
    if (n <= 0 || in.getNumChannels() < 2 || out.getNumChannels() < 2)
        return;

    if (tankRebuildPending.exchange (false, std::memory_order_acquire))
        setTankLengths();

    constexpr auto relaxed = std::memory_order_relaxed;
    const ChunkSettings settings { tankDiffusionStored.load (relaxed), outputGainStored.load (relaxed), balanceStored.load (relaxed) };

    mixSmoothed.startBlock (mixStored.load (relaxed), n);
    bandwidthCutoff.startBlock (bandwidthStored.load (relaxed) * cutoffRangeHz + minCutoffHz, n);
    dampingCutoff.startBlock (dampingStored.load (relaxed) * cutoffRangeHz + minCutoffHz, n);
    predelaySamples.startBlock (predelayStored.load (relaxed) * maxPredelayMs * sampleRate / 1000.0f, n);
    decaySmoothed.startBlock (decayStored.load (relaxed) * decayRange + minDecay, n);

    const auto* inL = in.getReadPointer (0);
    const auto* inR = in.getReadPointer (1);
    auto* outL = out.getWritePointer (0);
    auto* outR = out.getWritePointer (1);

    // The reads keep their distance from the writes as the lines advance, so the limit only
    // changes with the lengths.
    const auto limit = chunkLength;
    jassert (limit == chunkLimit());

    if (limit < minChunk)
    {
        processSampleBySample (inL, inR, outL, outR, n, settings);
    }
    else
    {
        for (int start = 0; start < n;)
        {
            const auto length = std::min (limit, n - start);
            processChunk (inL + start, inR + start, outL + start, outR + start, length, settings);
            start += length;
        }
    }

    leftAllpass1.setGain (settings.diffusion);
    rightAllpass1.setGain (settings.diffusion);
}

void PlateReverb::processChunk (const float* inL, const float* inR, float* outL, float* outR, int n,
                                const ChunkSettings& settings) noexcept
{
    // The chunk runs stage by stage rather than sample by sample. Every stage does exactly
    // the arithmetic of processSampleBySample() and every line is read and written in the
    // same order, so the output is the same to the bit.
    auto& s = scratch;

    // 1. The filters: the input pair and the damping pair in the four lanes. Their recursion
    //    is the one long chain of dependent arithmetic, so they run a few samples ahead of
    //    the rest and the processor overlaps the rest with them, from the setup below on.
    //    Like everything the chunk reads, the damping filters' inputs (the first tank delays'
    //    oldest samples) come from before the chunk's own writes (see chunkLimit()): read in
    //    place, or from a copy where the slots wrap.
    const auto* tankInL = slotsFrom (leftDelay1, leftDelay1.getWritePosition(), n, s.tankLeft);
    const auto* tankInR = slotsFrom (rightDelay1, rightDelay1.getWritePosition(), n, s.tankRight);

    ReverbLowPass* const laneFilters[] = { &inputLeftFilter, &inputRightFilter, &tankLeftFilter, &tankRightFilter };
    FilterLanes filters;
    filters.load (laneFilters);

    auto bandwidth = bandwidthCutoff.current;
    auto damping = dampingCutoff.current;
    auto counter = filterUpdateCounter;

    const auto filterSample = [&] (int k) noexcept
    {
        const auto bandwidthHz = bandwidth += bandwidthCutoff.step;
        const auto dampingHz = damping += dampingCutoff.step;

        // Sines are costly per sample; once a millisecond is fine for cutoff changes.
        if (counter >= samplesPerMs)
        {
            counter = 0;
            inputLeftFilter.setCutoff (bandwidthHz);
            inputRightFilter.setCutoff (bandwidthHz);
            tankLeftFilter.setCutoff (dampingHz);
            tankRightFilter.setCutoff (dampingHz);
            filters.loadCoefficients (laneFilters);
        }

        ++counter;
        filters.process (Float4::of (inL[k], inR[k], tankInL[k], tankInR[k])).store (s.filtered + 4 * k);
    };

    const auto lead = std::min (filterLead, n);

    for (int k = 0; k < lead; ++k)
        filterSample (k);

    // Smoothed values, advancing sample by sample as Smoothed::next() does.
    const auto settled = [] (const Smoothed& value) noexcept
    {
        // Once a step no longer moves the value, every later step gives that same value.
        const auto first = value.current + value.step;
        const auto second = first + value.step;
        return std::memcmp (&first, &second, sizeof (first)) == 0;
    };

    if (settled (mixSmoothed) && settled (decaySmoothed) && settled (predelaySamples))
    {
        mixSmoothed.next();
        decaySmoothed.next();
        predelaySamples.next();
        std::fill (s.mix, s.mix + n, mixSmoothed.current);
        std::fill (s.decay, s.decay + n, decaySmoothed.current);
        std::fill (s.decayDiffusion, s.decayDiffusion + n, std::clamp (decaySmoothed.current + 0.15f, 0.25f, 0.5f));
        std::fill (s.predelayLength, s.predelayLength + n, clampedSamples (predelaySamples.current));
    }
    else
    {
        auto mix = mixSmoothed.current;
        auto decay = decaySmoothed.current;
        auto predelay = predelaySamples.current;

        for (int k = 0; k < n; ++k)
        {
            s.mix[k] = mix += mixSmoothed.step;
            s.decay[k] = decay += decaySmoothed.step;
            s.decayDiffusion[k] = std::clamp (s.decay[k] + 0.15f, 0.25f, 0.5f);
            s.predelayLength[k] = clampedSamples (predelay += predelaySamples.step);
        }

        mixSmoothed.current = mix;
        decaySmoothed.current = decay;
        predelaySamples.current = predelay;
    }

    // Everything else the chunk reads from before its own writes (see chunkLimit()).
    const auto* endL = slotsFrom (leftDelay2, leftDelay2.getWritePosition(), n, s.endLeft);
    const auto* endR = slotsFrom (rightDelay2, rightDelay2.getWritePosition(), n, s.endRight);

    // The tank reads its taps after the sample's write and step, so from one slot on.
    struct Tap
    {
        const ReverbDelayLine& line;
        int tap;
    };

    // In the order the wet sums take them: left, then right.
    const Tap wetTaps[] = {
        { rightDelay1, 0 }, { rightDelay1, 1 }, { rightAllpass2, 0 }, { rightDelay2, 0 }, { leftDelay1, 0 }, { leftAllpass2, 0 }, { leftDelay2, 0 },
        { leftDelay1, 1 }, { leftDelay1, 2 }, { leftAllpass2, 1 }, { leftDelay2, 1 }, { rightDelay1, 2 }, { rightAllpass2, 1 }, { rightDelay2, 1 },
    };

    const float* wet[numWetTaps];

    for (int t = 0; t < numWetTaps; ++t)
    {
        const auto& line = wetTaps[t].line;
        wet[t] = slotsFrom (line, ReverbDelayLine::positionAfter (line.getTapPosition (wetTaps[t].tap), 1, line.getLength()), n, s.wetTaps[t]);
    }

    // The reflections read the oldest sample and their taps before writing.
    const float* reflections[2][numReflectionReads];

    for (int side = 0; side < 2; ++side)
    {
        const auto& line = side == 0 ? leftReflections : rightReflections;
        jassert (line.getNumTaps() == reflectionTaps);
        reflections[side][0] = slotsFrom (line, line.getWritePosition(), n, s.reflections[side][0]);

        for (int t = 0; t < reflectionTaps; ++t)
            reflections[side][1 + t] = slotsFrom (line, line.getTapPosition (t), n, s.reflections[side][1 + t]);
    }

    // 2. Alongside the filters, all that needs no value the chunk writes: the early
    //    reflections, the wet sums and the output.
    {
        const auto tankShare = Float4::all (settings.tankShare);
        const auto earlyShare = Float4::all (1.0f - settings.tankShare);
        const auto gain = Float4::all (settings.gain);

        // Two samples in the two lanes; the scalar form below does the same per sample.
        const auto reflectionPair = [&s, &reflections] (int side, int k, Double2 dl, Double2 dr, const double (&earlyGains)[2],
                                                        const double (&inputGains)[2]) noexcept
        {
            const auto& taps = reflections[side];
            auto sum = Double2::load2 (taps[0] + k);

            for (int t = 0; t < reflectionTaps; ++t)
                sum = sum + Double2::all (reflectionTapGains[t]) * Double2::load2 (taps[1 + t] + k);

            (Double2::all (inputGains[0]) * dl + Double2::all (inputGains[1]) * dr).toFloats().storeLow2 (s.reflectionInputs[side] + k);
            return (sum + Double2::all (0.5) * (Double2::all (earlyGains[0]) * dl + Double2::all (earlyGains[1]) * dr)).toFloats();
        };

        const auto wetPair = [&wet] (int first, int k) noexcept
        {
            const auto tap = [&] (int t) noexcept { return Double2::load2 (wet[first + t] + k); };
            return (Double2::all (wetScale) * (tap (0) + tap (1) - tap (2) + tap (3) - tap (4) - tap (5) - tap (6))).toFloats();
        };

        // Two samples, left side then right side, so that the filter steps can go in between.
        const auto pairLeft = [&] (int k) noexcept
        {
            // Two samples' filter outputs, lane by lane: l, r, damped l, damped r.
            const auto a = Float4::load (s.filtered + 4 * k);
            const auto b = Float4::load (s.filtered + 4 * k + 4);
            const auto inputs = Float4::interleaveLow (a, b);    // l k, l k+1, r k, r k+1
            const auto damped = Float4::interleaveHigh (a, b);   // damped l and r
            inputs.storeLow2 (s.left + k);
            inputs.storeHigh2 (s.right + k);
            damped.storeLow2 (s.dampedLeft + k);
            damped.storeHigh2 (s.dampedRight + k);

            const auto dl = Double2::ofLow (inputs);
            const auto dr = Double2::ofHigh (inputs);
            const auto earlyL = reflectionPair (0, k, dl, dr, { 0.4, 0.2 }, { 0.5, 0.3 });
            const auto wetL = wetPair (0, k);
            const auto xL = Float4::load2 (inL + k);
            (((tankShare * wetL + earlyShare * earlyL - xL) * Float4::load2 (s.mix + k) + xL) * gain).storeLow2 (outL + k);
        };

        const auto pairRight = [&] (int k) noexcept
        {
            const auto dl = Double2::load2 (s.left + k);
            const auto dr = Double2::load2 (s.right + k);
            const auto earlyR = reflectionPair (1, k, dl, dr, { 0.2, 0.4 }, { 0.3, 0.5 });
            const auto wetR = wetPair (numWetTaps / 2, k);
            const auto xR = Float4::load2 (inR + k);
            (((tankShare * wetR + earlyShare * earlyR - xR) * Float4::load2 (s.mix + k) + xR) * gain).storeLow2 (outR + k);
        };

        const auto single = [&] (int k) noexcept
        {
            const auto* f = s.filtered + 4 * k;
            s.left[k] = f[0];
            s.right[k] = f[1];
            s.dampedLeft[k] = f[2];
            s.dampedRight[k] = f[3];

            const auto dl = (double) f[0];
            const auto dr = (double) f[1];

            const auto reflection = [&] (int side, const double (&earlyGains)[2], const double (&inputGains)[2]) noexcept
            {
                const auto& taps = reflections[side];
                auto sum = 1.0 * (double) taps[0][k];

                for (int t = 0; t < reflectionTaps; ++t)
                    sum += reflectionTapGains[t] * (double) taps[1 + t][k];

                s.reflectionInputs[side][k] = (float) (inputGains[0] * dl + inputGains[1] * dr);
                return (float) (sum + 0.5 * (earlyGains[0] * dl + earlyGains[1] * dr));
            };

            const auto wetSum = [&] (int first) noexcept
            {
                const auto tap = [&] (int t) noexcept { return (double) wet[first + t][k]; };
                return (float) (wetScale * (tap (0) + tap (1) - tap (2) + tap (3) - tap (4) - tap (5) - tap (6)));
            };

            const auto earlyL = reflection (0, { 0.4, 0.2 }, { 0.5, 0.3 });
            const auto earlyR = reflection (1, { 0.2, 0.4 }, { 0.3, 0.5 });
            const auto wetL = wetSum (0);
            const auto wetR = wetSum (numWetTaps / 2);
            const auto ts = settings.tankShare;
            const auto es = 1.0f - settings.tankShare;
            outL[k] = ((ts * wetL + es * earlyL - inL[k]) * s.mix[k] + inL[k]) * settings.gain;
            outR[k] = ((ts * wetR + es * earlyR - inR[k]) * s.mix[k] + inR[k]) * settings.gain;
        };

        int k = 0;

        for (; k + 2 <= n; k += 2)
        {
            if (k + lead < n)
                filterSample (k + lead);

            pairLeft (k);

            if (k + 1 + lead < n)
                filterSample (k + 1 + lead);

            pairRight (k);
        }

        if (k < n)
            single (k);

        filters.store (laneFilters);
        bandwidthCutoff.current = bandwidth;
        dampingCutoff.current = damping;
        filterUpdateCounter = counter;
    }

    // 3. The writes, line by line in signal order.
    writeInputs (leftReflections, n, s.reflectionInputs[0]);
    writeInputs (rightReflections, n, s.reflectionInputs[1]);

    for (int k = 0; k < n; ++k)
        s.diffused[k] = 0.5f * (s.left[k] + s.right[k]);

    if (std::all_of (s.predelayLength + 1, s.predelayLength + n, [&] (int length) { return length == s.predelayLength[0]; }))
    {
        predelayLine.setLength (s.predelayLength[0]);

        if (predelayLine.getLength() <= 1 && predelayLine.getWritePosition() == 0)
        {
            // The one-sample delay: the sample before, from slot 0.
            auto& slot = predelayLine.data()[0];
            const auto last = s.diffused[n - 1];
            std::copy_backward (s.diffused, s.diffused + n - 1, s.diffused + n);
            s.diffused[0] = slot;
            slot = last;
        }
        else
        {
            auto* buffer = predelayLine.data();
            forEachStretch (predelayLine.getWritePosition(), predelayLine.getLength(), n, [&] (int k, int slot, int stretch)
            {
                for (int i = 0; i < stretch; ++i)
                {
                    const auto x = s.diffused[k + i];
                    s.diffused[k + i] = buffer[slot + i];
                    buffer[slot + i] = x;
                }
            });

            predelayLine.advanceBy (n);
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            predelayLine.setLength (s.predelayLength[k]);
            s.diffused[k] = predelayLine.delay (s.diffused[k]);
        }
    }

    allpassChunk (diffuser1, n, FixedGain { diffuser1.getGain() }, s.diffused);
    allpassChunk (diffuser2, n, FixedGain { diffuser2.getGain() }, s.diffused);
    allpassChunk (diffuser3, n, FixedGain { diffuser3.getGain() }, s.diffused);
    allpassChunk (diffuser4, n, FixedGain { diffuser4.getGain() }, s.diffused);

    // Each side of the tank takes the other side's end of the sample before, times the decay.
    s.tankLeft[0] = s.diffused[0] + rightToLeft;
    s.tankRight[0] = s.diffused[0] + leftToRight;

    for (int k = 1; k < n; ++k)
    {
        s.tankLeft[k] = s.diffused[k] + endR[k - 1] * s.decay[k - 1];
        s.tankRight[k] = s.diffused[k] + endL[k - 1] * s.decay[k - 1];
    }

    rightToLeft = endR[n - 1] * s.decay[n - 1];
    leftToRight = endL[n - 1] * s.decay[n - 1];

    allpassChunk (leftAllpass1, n, FixedGain { settings.diffusion }, s.tankLeft);
    allpassChunk (rightAllpass1, n, FixedGain { settings.diffusion }, s.tankRight);
    writeInputs (leftDelay1, n, s.tankLeft);
    writeInputs (rightDelay1, n, s.tankRight);

    allpassChunk (leftAllpass2, n, GainPerSample { s.decayDiffusion }, s.dampedLeft);
    allpassChunk (rightAllpass2, n, GainPerSample { s.decayDiffusion }, s.dampedRight);
    writeInputs (leftDelay2, n, s.dampedLeft);
    writeInputs (rightDelay2, n, s.dampedRight);

    leftAllpass2.setGain (s.decayDiffusion[n - 1]);
    rightAllpass2.setGain (s.decayDiffusion[n - 1]);

    for (auto* line : { &leftReflections, &rightReflections, &diffuser1, &diffuser2, &diffuser3, &diffuser4,
                        &leftAllpass1, &leftDelay1, &leftAllpass2, &leftDelay2,
                        &rightAllpass1, &rightDelay1, &rightAllpass2, &rightDelay2 })
        line->advanceBy (n);
}

// The reflections' oldest sample plus their weighted taps.
static double reflectionSum (const ReverbDelayLine& line) noexcept
{
    auto sum = 1.0 * (double) line.readCurrent();

    for (int i = 0; i < line.getNumTaps(); ++i)
        sum += reflectionTapGains[i] * (double) line.readTap (i);

    return sum;
}

void PlateReverb::processSampleBySample (const float* inL, const float* inR, float* outL, float* outR, int n,
                                         const ChunkSettings& settings) noexcept
{
    // The plain form, for lines so short (tiny sizes at low rates) that chunks would be too.
    const auto diffusion = settings.diffusion;
    const auto gain = settings.gain;
    const auto tankShare = settings.tankShare;

    for (int i = 0; i < n; ++i)
    {
        const auto xL = inL[i];
        const auto xR = inR[i];

        const auto wetMix = mixSmoothed.next();
        const auto bandwidthHz = bandwidthCutoff.next();
        const auto dampingHz = dampingCutoff.next();
        const auto predelayLength = predelaySamples.next();
        const auto decayGain = decaySmoothed.next();

        // Sines are costly per sample; once a millisecond is fine for cutoff changes.
        if (filterUpdateCounter >= samplesPerMs)
        {
            filterUpdateCounter = 0;
            inputLeftFilter.setCutoff (bandwidthHz);
            inputRightFilter.setCutoff (bandwidthHz);
            tankLeftFilter.setCutoff (dampingHz);
            tankRightFilter.setCutoff (dampingHz);
        }

        ++filterUpdateCounter;

        predelayLine.setLength (clampedSamples (predelayLength));

        const auto decayDiffusion = std::clamp (decayGain + 0.15f, 0.25f, 0.5f);
        leftAllpass1.setGain (diffusion);
        rightAllpass1.setGain (diffusion);
        leftAllpass2.setGain (decayDiffusion);
        rightAllpass2.setGain (decayDiffusion);

        const auto l = inputLeftFilter.process (xL);
        const auto r = inputRightFilter.process (xR);
        const auto dl = (double) l;
        const auto dr = (double) r;

        const auto earlyL = (float) (reflectionSum (leftReflections) + 0.5 * (0.4 * dl + 0.2 * dr));
        leftReflections.writeCurrent ((float) (0.5 * dl + 0.3 * dr));
        leftReflections.advance();

        const auto earlyR = (float) (reflectionSum (rightReflections) + 0.5 * (0.2 * dl + 0.4 * dr));
        rightReflections.writeCurrent ((float) (0.3 * dl + 0.5 * dr));
        rightReflections.advance();

        const auto p = predelayLine.delay (0.5f * (l + r));
        const auto d = diffuser4.allpass (diffuser3.allpass (diffuser2.allpass (diffuser1.allpass (p))));

        const auto endL = leftDelay2.delay (leftAllpass2.allpass (tankLeftFilter.process (leftDelay1.delay (leftAllpass1.allpass (d + rightToLeft)))));
        const auto endR = rightDelay2.delay (rightAllpass2.allpass (tankRightFilter.process (rightDelay1.delay (rightAllpass1.allpass (d + leftToRight)))));

        const auto wetL = (float) (wetScale * ((double) rightDelay1.readTap (0) + (double) rightDelay1.readTap (1)
                                               - (double) rightAllpass2.readTap (0) + (double) rightDelay2.readTap (0)
                                               - (double) leftDelay1.readTap (0) - (double) leftAllpass2.readTap (0)
                                               - (double) leftDelay2.readTap (0)));
        const auto wetR = (float) (wetScale * ((double) leftDelay1.readTap (1) + (double) leftDelay1.readTap (2)
                                               - (double) leftAllpass2.readTap (1) + (double) leftDelay2.readTap (1)
                                               - (double) rightDelay1.readTap (2) - (double) rightAllpass2.readTap (1)
                                               - (double) rightDelay2.readTap (1)));

        rightToLeft = endR * decayGain;
        leftToRight = endL * decayGain;

        outL[i] = ((tankShare * wetL + (1.0f - tankShare) * earlyL - xL) * wetMix + xL) * gain;
        outR[i] = ((tankShare * wetR + (1.0f - tankShare) * earlyR - xR) * wetMix + xR) * gain;
    }
}
