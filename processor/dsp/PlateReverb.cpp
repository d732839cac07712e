#include "PlateReverb.h"

#include <algorithm>
#include <cmath>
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

constexpr int reflectionTaps = (int) std::size (reflectionTapGains);

// Reads and writes of one line position during a block.
struct Cursor
{
    float* line = nullptr;
    int position = 0;
    int length = 0;

    // A position at or past the end (a line of length 0 included) wraps after one sample.
    int samplesToWrap() const noexcept        { return std::max (length - position, 1); }
    float* address() const noexcept           { return line + position; }

    void step (int samples) noexcept
    {
        position += samples;

        if (position >= length)
            position = 0;
    }
};

enum CursorIndex
{
    reflectionLeft = 0,
    reflectionRight = reflectionLeft + 1 + reflectionTaps,
    diffuserStage1 = reflectionRight + 1 + reflectionTaps,
    diffuserStage2,
    diffuserStage3,
    diffuserStage4,
    leftAllpass1Line,
    leftDelay1Line,
    leftAllpass2Line = leftDelay1Line + 4,
    leftDelay2Line = leftAllpass2Line + 3,
    rightAllpass1Line = leftDelay2Line + 3,
    rightDelay1Line,
    rightAllpass2Line = rightDelay1Line + 4,
    rightDelay2Line = rightAllpass2Line + 3,
    leftDelay1Ahead = rightDelay2Line + 3,
    rightDelay1Ahead,
    numCursors
};

// How many samples ahead the filters run (see process()); the ring holds their outputs.
constexpr int maxFilterLead = 4;
constexpr int filterRingSize = 8;
static_assert (maxFilterLead < filterRingSize && (filterRingSize & (filterRingSize - 1)) == 0);

// Schroeder allpass on a line's current slot, as ReverbDelayLine::allpass() does it.
inline float allpassStep (float& slot, float gain, float x) noexcept
{
    const auto y = slot - gain * x;
    slot = x + gain * y;
    return y;
}

// Four floats or two doubles side by side. Each lane gets exactly the single operations the
// scalar code would do, in the same order, so the results are the same to the bit.
#if QX41_PLATE_REVERB_SSE2
struct Float4
{
    __m128 v;

    static Float4 of (float a, float b, float c, float d) noexcept  { return { _mm_setr_ps (a, b, c, d) }; }
    static Float4 all (float a) noexcept                            { return { _mm_set1_ps (a) }; }

    template <int index>
    float lane() const noexcept                                     { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (index, index, index, index))); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept           { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept           { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept           { return { _mm_mul_ps (a.v, b.v) }; }
};

struct Double2
{
    __m128d v;

    static Double2 of (double a, double b) noexcept                 { return { _mm_setr_pd (a, b) }; }
    static Double2 all (double a) noexcept                          { return { _mm_set1_pd (a) }; }
    static Double2 ofFloats (float a, float b) noexcept             { return { _mm_cvtps_pd (_mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b))) }; }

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

    template <int index>
    float lane() const noexcept                                     { return v[index]; }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept           { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept           { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept           { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
};

struct Double2
{
    double v[2];

    static Double2 of (double a, double b) noexcept                 { return { { a, b } }; }
    static Double2 all (double a) noexcept                          { return { { a, a } }; }
    static Double2 ofFloats (float a, float b) noexcept             { return { { (double) a, (double) b } }; }

    Float4 toFloats() const noexcept                                { return Float4::of ((float) v[0], (float) v[1], 0.0f, 0.0f); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept        { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept        { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept        { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
};
#endif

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

void PlateReverb::process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const auto n = std::min ({ numSamples, in.getNumSamples(), out.getNumSamples() });

    // An empty block changes nothing, not even the smoothing steps.
    if (n <= 0 || in.getNumChannels() < 2 || out.getNumChannels() < 2)
        return;

    if (tankRebuildPending.exchange (false, std::memory_order_acquire))
        setTankLengths();

    constexpr auto relaxed = std::memory_order_relaxed;
    const auto diffusion = tankDiffusionStored.load (relaxed);
    const auto gain = outputGainStored.load (relaxed);
    const auto tankShare = balanceStored.load (relaxed);
    const auto earlyShare = 1.0f - tankShare;

    mixSmoothed.startBlock (mixStored.load (relaxed), n);
    bandwidthCutoff.startBlock (bandwidthStored.load (relaxed) * cutoffRangeHz + minCutoffHz, n);
    dampingCutoff.startBlock (dampingStored.load (relaxed) * cutoffRangeHz + minCutoffHz, n);
    predelaySamples.startBlock (predelayStored.load (relaxed) * maxPredelayMs * sampleRate / 1000.0f, n);
    decaySmoothed.startBlock (decayStored.load (relaxed) * decayRange + minDecay, n);

    const auto* inL = in.getReadPointer (0);
    const auto* inR = in.getReadPointer (1);
    auto* outL = out.getWritePointer (0);
    auto* outR = out.getWritePointer (1);

    // The smoothed values advance sample by sample exactly as Smoothed::next() does.
    auto mixValue = mixSmoothed.current;
    auto bandwidthValue = bandwidthCutoff.current;
    auto dampingValue = dampingCutoff.current;
    auto predelayValue = predelaySamples.current;
    auto decayValue = decaySmoothed.current;
    auto decayDiffusion = leftAllpass2.getGain();
    auto toLeft = rightToLeft;
    auto toRight = leftToRight;
    auto counter = filterUpdateCounter;

    ReverbLowPass* const laneFilters[] = { &inputLeftFilter, &inputRightFilter, &tankLeftFilter, &tankRightFilter };
    FilterLanes filters;
    filters.load (laneFilters);

    // The filters are the one long chain of dependent arithmetic per sample. They run a few
    // samples ahead of the rest, so that the processor can overlap each sample's filtering with
    // the earlier samples' delay work. That is possible because the damping filters take the
    // first tank delays' oldest samples, written at least a line length before.
    Float4 filterRing[filterRingSize];

    const auto filterSample = [&] (int i, float tankInL, float tankInR) noexcept
    {
        const auto bandwidthHz = bandwidthValue += bandwidthCutoff.step;
        const auto dampingHz = dampingValue += dampingCutoff.step;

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
        filterRing[i & (filterRingSize - 1)] = filters.process (Float4::of (inL[i], inR[i], tankInL, tankInR));
    };

    const auto delayOf = [] (const ReverbDelayLine& line) noexcept { return std::max (line.getLength(), 1); };
    const auto lead = std::min ({ maxFilterLead, delayOf (leftDelay1), delayOf (rightDelay1) });

    for (int i = 0; i < std::min (lead, n); ++i)
        filterSample (i, leftDelay1.data()[ReverbDelayLine::positionAfter (leftDelay1.getWritePosition(), i, leftDelay1.getLength())],
                      rightDelay1.data()[ReverbDelayLine::positionAfter (rightDelay1.getWritePosition(), i, rightDelay1.getLength())]);

    const float diffuserGains[] = { diffuser1.getGain(), diffuser2.getGain(), diffuser3.getGain(), diffuser4.getGain() };

    // Every position read or written in the block. Taps of the tank lines are read after the
    // sample's write and step, so they start one step on; the reflection taps are read before.
    Cursor cursors[numCursors];

    const auto aim = [&cursors] (int index, ReverbDelayLine& line, int position) noexcept
    {
        cursors[index] = { line.data(), position, line.getLength() };
    };

    const auto aimLine = [&aim] (int index, ReverbDelayLine& line, int numTaps, bool tapsAfterStep) noexcept
    {
        jassert (line.getNumTaps() == numTaps);
        aim (index, line, line.getWritePosition());

        for (int t = 0; t < numTaps; ++t)
        {
            const auto position = line.getTapPosition (t);
            aim (index + 1 + t, line, tapsAfterStep ? ReverbDelayLine::positionAfter (position, 1, line.getLength()) : position);
        }
    };

    aimLine (reflectionLeft, leftReflections, reflectionTaps, false);
    aimLine (reflectionRight, rightReflections, reflectionTaps, false);
    aimLine (diffuserStage1, diffuser1, 0, false);
    aimLine (diffuserStage2, diffuser2, 0, false);
    aimLine (diffuserStage3, diffuser3, 0, false);
    aimLine (diffuserStage4, diffuser4, 0, false);
    aimLine (leftAllpass1Line, leftAllpass1, 0, true);
    aimLine (leftDelay1Line, leftDelay1, 3, true);
    aimLine (leftAllpass2Line, leftAllpass2, 2, true);
    aimLine (leftDelay2Line, leftDelay2, 2, true);
    aimLine (rightAllpass1Line, rightAllpass1, 0, true);
    aimLine (rightDelay1Line, rightDelay1, 3, true);
    aimLine (rightAllpass2Line, rightAllpass2, 2, true);
    aimLine (rightDelay2Line, rightDelay2, 2, true);
    aim (leftDelay1Ahead, leftDelay1, ReverbDelayLine::positionAfter (leftDelay1.getWritePosition(), lead, leftDelay1.getLength()));
    aim (rightDelay1Ahead, rightDelay1, ReverbDelayLine::positionAfter (rightDelay1.getWritePosition(), lead, rightDelay1.getLength()));

    // The block runs in stretches over which no position wraps, so that inside a stretch every
    // line is read and written at consecutive addresses.
    for (int done = 0; done < n;)
    {
        auto stretch = n - done;

        for (const auto& c : cursors)
            stretch = std::min (stretch, c.samplesToWrap());

        float* at[numCursors];

        for (int c = 0; c < numCursors; ++c)
            at[c] = cursors[c].address();

        for (int k = 0; k < stretch; ++k)
        {
            const auto i = done + k;
            const auto xL = inL[i];
            const auto xR = inR[i];

            const auto wetMix = mixValue += mixSmoothed.step;
            const auto predelayLength = predelayValue += predelaySamples.step;
            const auto decayGain = decayValue += decaySmoothed.step;

            predelayLine.setLength (clampedSamples (predelayLength));
            decayDiffusion = std::clamp (decayGain + 0.15f, 0.25f, 0.5f);

            const auto filtered = filterRing[i & (filterRingSize - 1)];
            const auto l = filtered.lane<0>();
            const auto r = filtered.lane<1>();
            const auto dampedL = filtered.lane<2>();
            const auto dampedR = filtered.lane<3>();
            const auto dl = Double2::all ((double) l);
            const auto dr = Double2::all ((double) r);

            // Early reflections, left and right in the two lanes: the oldest sample plus the
            // weighted taps, summed in double precision in tap order.
            auto reflections = Double2::ofFloats (at[reflectionLeft][k], at[reflectionRight][k]);

            for (int t = 0; t < reflectionTaps; ++t)
                reflections = reflections + Double2::all (reflectionTapGains[t])
                                                * Double2::ofFloats (at[reflectionLeft + 1 + t][k], at[reflectionRight + 1 + t][k]);

            const auto early = (reflections + Double2::all (0.5) * (Double2::of (0.4, 0.2) * dl + Double2::of (0.2, 0.4) * dr)).toFloats();
            const auto reflectionInput = (Double2::of (0.5, 0.3) * dl + Double2::of (0.3, 0.5) * dr).toFloats();
            at[reflectionLeft][k] = reflectionInput.lane<0>();
            at[reflectionRight][k] = reflectionInput.lane<1>();

            auto d = predelayLine.delay (0.5f * (l + r));
            d = allpassStep (at[diffuserStage1][k], diffuserGains[0], d);
            d = allpassStep (at[diffuserStage2][k], diffuserGains[1], d);
            d = allpassStep (at[diffuserStage3][k], diffuserGains[2], d);
            d = allpassStep (at[diffuserStage4][k], diffuserGains[3], d);

            at[leftDelay1Line][k] = allpassStep (at[leftAllpass1Line][k], diffusion, d + toLeft);
            const auto endL = at[leftDelay2Line][k];
            at[leftDelay2Line][k] = allpassStep (at[leftAllpass2Line][k], decayDiffusion, dampedL);

            at[rightDelay1Line][k] = allpassStep (at[rightAllpass1Line][k], diffusion, d + toRight);
            const auto endR = at[rightDelay2Line][k];
            at[rightDelay2Line][k] = allpassStep (at[rightAllpass2Line][k], decayDiffusion, dampedR);

            const auto tap = [&at, k] (int index) noexcept { return at[index][k]; };
            const auto wet = (Double2::all (wetScale)
                              * (Double2::ofFloats (tap (rightDelay1Line + 1), tap (leftDelay1Line + 2))
                                 + Double2::ofFloats (tap (rightDelay1Line + 2), tap (leftDelay1Line + 3))
                                 - Double2::ofFloats (tap (rightAllpass2Line + 1), tap (leftAllpass2Line + 2))
                                 + Double2::ofFloats (tap (rightDelay2Line + 1), tap (leftDelay2Line + 2))
                                 - Double2::ofFloats (tap (leftDelay1Line + 1), tap (rightDelay1Line + 3))
                                 - Double2::ofFloats (tap (leftAllpass2Line + 1), tap (rightAllpass2Line + 2))
                                 - Double2::ofFloats (tap (leftDelay2Line + 1), tap (rightDelay2Line + 2))))
                                 .toFloats();

            toLeft = endR * decayGain;
            toRight = endL * decayGain;

            const auto dry = Float4::of (xL, xR, 0.0f, 0.0f);
            const auto y = ((Float4::all (tankShare) * wet + Float4::all (earlyShare) * early - dry) * Float4::all (wetMix) + dry)
                           * Float4::all (gain);
            outL[i] = y.lane<0>();
            outR[i] = y.lane<1>();

            // After this sample's writes, so a first tank delay as short as the lead still
            // gives the value the filter would have read at its own turn.
            if (i + lead < n)
                filterSample (i + lead, at[leftDelay1Ahead][k], at[rightDelay1Ahead][k]);
        }

        for (auto& c : cursors)
            c.step (stretch);

        done += stretch;
    }

    // Catch the lines and the smoothing up with what the block did.
    for (auto* line : { &leftReflections, &rightReflections, &diffuser1, &diffuser2, &diffuser3, &diffuser4,
                        &leftAllpass1, &leftDelay1, &leftAllpass2, &leftDelay2,
                        &rightAllpass1, &rightDelay1, &rightAllpass2, &rightDelay2 })
        line->advanceBy (n);

    leftAllpass1.setGain (diffusion);
    rightAllpass1.setGain (diffusion);
    leftAllpass2.setGain (decayDiffusion);
    rightAllpass2.setGain (decayDiffusion);

    filters.store (laneFilters);
    filterUpdateCounter = counter;
    rightToLeft = toLeft;
    leftToRight = toRight;

    mixSmoothed.current = mixValue;
    bandwidthCutoff.current = bandwidthValue;
    dampingCutoff.current = dampingValue;
    predelaySamples.current = predelayValue;
    decaySmoothed.current = decayValue;
}
