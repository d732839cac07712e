/*
 * Renders drum sounds sample by sample from small stateful generators: a seeded random source,
 * envelopes, filters, oscillators and a soft clipper. renderSample turns a set and variant into a
 * seed, starts one random stream for parameters and one for noise, and hands both to the kick,
 * snare or metal renderer. The renderer draws its parameters first, then advances its generators
 * once per output sample. finishSample then cleans up and normalises the result in place. Since
 * the random streams are read in sequence, the order of the draws is part of the sound.
 */
#include "DrumSynthesis.h"

#include "PortableMath.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace qx41::samplegen
{
namespace
{
//==============================================================================
// Building blocks

// xorshift64* generator, seeded through splitmix64 so that neighbouring seeds
// give unrelated streams.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (splitMix (seed))
    {
        // Zero is a fixed point of the shifts and XORs in next(), so a zero state would return 0
        // forever. Any other state stays non-zero, because each of those steps is invertible.
        if (state == 0)
            state = 0x9e3779b97f4a7c15ull;
    }

    std::uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // Only the returned value is multiplied; the stored state stays the plain xorshift result.
        return state * 0x2545f4914f6cdd1dull;
    }

    // Uniform in [0, 1), 53 bits.
    double unit() { return static_cast<double> (next() >> 11) * 0x1.0p-53; }

    // Uniform in [-1, 1).
    double bipolar() { return 2.0 * unit() - 1.0; }

    // 1 +/- fraction, uniform.
    double spread (double fraction) { return 1.0 + fraction * bipolar(); }

    // Uniform gain within +/- decibels.
    double gainSpread (double decibels) { return pmath::gainFromDecibels (decibels * bipolar()); }

    // Uniform integer in [0, count).
    int below (int count) { return static_cast<int> (next() % static_cast<std::uint64_t> (count)); }

private:
    // Static because it runs in the constructor's initialiser, before state has a value.
    static std::uint64_t splitMix (std::uint64_t x)
    {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }

    std::uint64_t state;
};

int samplesFor (double seconds)
{
    // Adding 0.5 before the cast rounds to the nearest sample for times that are not negative:
    // 0.0004 s is 17.64 samples and gives 18.
    return static_cast<int> (seconds * sampleRateHz + 0.5);
}

// Exponential decay that starts at 1 and lands exactly on 0 at endSeconds,
// staying there afterwards. Below about 5 time constants it is
// indistinguishable from a plain exponential; near the end it bends smoothly
// into silence instead of being cut off.
class DecayToZero
{
public:
    DecayToZero (double timeConstantSeconds, double endSeconds)
        : factorPerSample (pmath::exp (-1.0 / (timeConstantSeconds * sampleRateHz))),
          floorLevel (pmath::exp (-endSeconds / timeConstantSeconds)),
          samplesLeft (samplesFor (endSeconds))
    {
    }

    double next()
    {
        if (samplesLeft <= 0)
            return 0.0;
        // Counting samples, rather than testing the level, fixes where silence begins whatever
        // rounding has built up in level.
        --samplesLeft;

        // Shifts and rescales the exponential so that it spans 1 to 0. With a time constant of
        // 0.60 s and an end at 3.9 s, floorLevel is exp(-6.5), about 0.0015; level starts at 1 and
        // gives 1, and reaches floorLevel at the end and gives 0. An end time of zero never gets
        // to this division, as samplesLeft is then 0.
        const double out = (level - floorLevel) / (1.0 - floorLevel);
        level *= factorPerSample;
        // Rounding can leave level a hair under floorLevel near the end; the clamp stops the
        // envelope from changing sign.
        return std::max (0.0, out);
    }

private:
    double level = 1.0;
    double factorPerSample;
    double floorLevel;
    int samplesLeft;
};

// Plain exponential fall from 1 towards 0.
class Decay
{
public:
    explicit Decay (double timeConstantSeconds)
        : factorPerSample (pmath::exp (-1.0 / (timeConstantSeconds * sampleRateHz)))
    {
    }

    double next()
    {
        const double out = level;
        level *= factorPerSample;
        return out;
    }

private:
    double level = 1.0;
    double factorPerSample;
};

// Raised-cosine rise from 0 to 1 over attackSeconds.
class Attack
{
public:
    // At least one sample, so next() never divides by zero. Even an attack of zero length
    // therefore starts with one sample at gain 0.
    explicit Attack (double attackSeconds) : lengthSamples (std::max (1, samplesFor (attackSeconds))) {}

    double next()
    {
        if (position >= lengthSamples)
            return 1.0;
        // The position is used before it is advanced, so the first gain is 0. For 0.0003 s the
        // length is 13 samples, and the call after those returns 1.
        const double x = static_cast<double> (position++) / static_cast<double> (lengthSamples);
        return 0.5 - 0.5 * pmath::cos (pmath::pi * x);
    }

private:
    int lengthSamples;
    int position = 0;
};

// Second-order filter, transposed direct form II, with the usual
// bilinear-transform designs for low-pass, high-pass and constant-peak band-pass.
class Biquad
{
public:
    enum class Type { lowPass, highPass, bandPass };

    Biquad (Type type, double cutoffHz, double q)
    {
        // Cutoff as an angle per sample. It has to stay below pi, that is below half the sample
        // rate, and q must not be zero.
        const double w0 = pmath::twoPi * cutoffHz / sampleRateHz;
        const double cosW0 = pmath::cos (w0);
        const double alpha = pmath::sin (w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;

        switch (type)
        {
            case Type::lowPass:
                // The three low-pass terms add up to the same value as the denominator at 0 Hz, so
                // steady input passes at gain 1. The high-pass and band-pass terms below add up to
                // 0 and block it.
                b0 = 0.5 * (1.0 - cosW0);
                b1 = 1.0 - cosW0;
                b2 = b0;
                break;
            case Type::highPass:
                b0 = 0.5 * (1.0 + cosW0);
                b1 = -(1.0 + cosW0);
                b2 = b0;
                break;
            case Type::bandPass:
                b0 = alpha;
                b1 = 0.0;
                b2 = -alpha;
                break;
        }

        // Dividing by a0 makes the leading feedback coefficient 1, which is why process() has no
        // a0 term.
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2.0 * cosW0 / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        // The order of these updates matters: y needs the old z1, and z1 needs the old z2, so z2
        // is written last.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

// Pulse wave with polyBLEP-corrected edges, so the upper partials that the
// metallic sounds live on are not buried under aliasing.
class PulseOscillator
{
public:
    PulseOscillator (double frequencyHz, double startPhase, double pulseWidth)
        : phase (startPhase), increment (frequencyHz / sampleRateHz), width (pulseWidth)
    {
    }

    double next()
    {
        double out = phase < width ? 1.0 : -1.0;
        // The wave rises at phase 0 and falls at phase width. Adding 1 - width before wrapping
        // moves the falling edge to 0, so one correction function serves both, with opposite
        // signs: at width 0.5 and phase 0.5 the sum is 1.0 and wraps to 0.
        out += edgeCorrection (phase);
        out -= edgeCorrection (wrap (phase + 1.0 - width));

        phase = wrap (phase + increment);
        return out;
    }

private:
    // Subtracts at most one cycle, which is enough because the arguments stay below 2 while phase,
    // width and increment are each within 0 to 1.
    static double wrap (double x) { return x >= 1.0 ? x - 1.0 : x; }

    double edgeCorrection (double t) const
    {
        // Only the sample just after an edge and the one just before it are bent. At t = 0 the
        // result is -1, which turns the +1 after the rising edge into 0, the middle of the jump.
        // This relies on the increment being small next to both parts of the pulse; at 797 Hz it
        // is about 0.018.
        if (t < increment)
        {
            t /= increment;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - increment)
        {
            t = (t - 1.0) / increment;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    double phase;
    double increment;
    double width;
};

// Sine whose frequency can change every sample; phase kept in cycles.
class SweptSine
{
public:
    double next (double frequencyHz)
    {
        const double out = pmath::sin (pmath::twoPi * phase);
        phase += frequencyHz / sampleRateHz;
        // Dropping whole cycles keeps the phase small, so its precision does not fade over a long
        // sound.
        phase -= std::floor (phase);
        return out;
    }

private:
    double phase = 0.0;
};

// tanh soft clipper, scaled so that full scale stays at full scale.
class Saturator
{
public:
    // With this factor an input of 1 comes out as tanh(drive) / tanh(drive) = 1. Quiet input is
    // raised: at a drive of 1.7 the gain near zero is about 1.8. Inputs beyond 1 can come out
    // slightly over 1, which the later peak normalisation brings back. The drive must not be 0.
    explicit Saturator (double driveAmount) : drive (driveAmount), makeUp (1.0 / pmath::tanh (driveAmount)) {}

    double process (double x) const { return pmath::tanh (drive * x) * makeUp; }

private:
    double drive;
    double makeUp;
};

//==============================================================================
// Clean-up shared by every sample

constexpr double targetPeakGain = 0.89125093813374556; // -1 dBFS
// Well under the kick's final pitch of about 50 Hz, so the blocker hardly touches the body.
constexpr double dcBlockerCornerHz = 8.0;
constexpr double fadeInSeconds = 0.0004;               // ~18 samples
constexpr double fadeOutSeconds = 0.005;
constexpr double dcWeightSmoothingSeconds = 0.010;

// Works in place, and the order of the stages matters. The offset is measured after the fades
// because they change the sum, and the gain comes last because scaling keeps a zero sum at zero.
// Throws for fewer than two samples or for silence.
void finishSample (std::vector<double>& samples)
{
    const auto count = samples.size();
    if (count < 2)
        throw std::runtime_error ("sample too short");

    // One-pole DC blocker.
    {
        // The feedback factor is about 0.99886 at 8 Hz. The closer it is to 1, the lower the
        // corner and the longer the blocker takes to settle.
        const double r = pmath::exp (-pmath::twoPi * dcBlockerCornerHz / sampleRateHz);
        double previousIn = 0.0, previousOut = 0.0;
        for (auto& s : samples)
        {
            const double out = s - previousIn + r * previousOut;
            previousIn = s;
            previousOut = out;
            s = out;
        }
    }

    // Raised-cosine fades; the first and last samples get a gain of exactly 0.
    std::vector<double> fade (count, 1.0);
    {
        const auto fadeIn = static_cast<std::size_t> (std::max (1, samplesFor (fadeInSeconds)));
        const auto fadeOut = static_cast<std::size_t> (std::max (1, samplesFor (fadeOutSeconds)));
        // Gains are multiplied into the curve rather than assigned, so in a sound shorter than
        // both fades the overlapping parts combine. Index 0 gets 0.5 - 0.5 * cos(0) = 0, and the
        // loop below does the same for the last sample.
        for (std::size_t i = 0; i < std::min (fadeIn, count); ++i)
            fade[i] *= 0.5 - 0.5 * pmath::cos (pmath::pi * static_cast<double> (i) / static_cast<double> (fadeIn));
        for (std::size_t k = 0; k < std::min (fadeOut, count); ++k)
            fade[count - 1 - k] *= 0.5 - 0.5 * pmath::cos (pmath::pi * static_cast<double> (k) / static_cast<double> (fadeOut));
        for (std::size_t i = 0; i < count; ++i)
            samples[i] *= fade[i];
    }

    // Whatever offset the DC blocker leaves over a finite file is removed by
    // subtracting a small multiple of the sound's own smoothed envelope. That
    // makes the sum exactly zero while leaving the faded ends and any
    // digital-silence tail untouched.
    {
        std::vector<double> weight (count);
        // 0.010 s is 441 samples, which gives a step of about 0.0023: the follower covers some 63
        // % of a sudden change in that time.
        const double smoothing = 1.0 - pmath::exp (-1.0 / (dcWeightSmoothingSeconds * sampleRateHz));
        double follower = 0.0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const double magnitude = samples[i] < 0.0 ? -samples[i] : samples[i];
            follower += smoothing * (magnitude - follower);
            // Multiplying by the fade makes the weight 0 at both ends, so the correction cannot
            // lift the first or last sample off zero.
            weight[i] = follower * fade[i];
        }

        double sum = 0.0, weightSum = 0.0;
        for (std::size_t i = 0; i < count; ++i)
        {
            sum += samples[i];
            weightSum += weight[i];
        }

        // An all-zero signal has no weight to divide by; it skips this step and is rejected by the
        // peak check below.
        if (weightSum > 0.0)
        {
            // The weights times this factor add up to exactly the unwanted sum. With a sum of 0.6
            // and a weight sum of 300 the factor is 0.002, and 0.002 * 300 takes away the 0.6.
            const double offset = sum / weightSum;
            for (std::size_t i = 0; i < count; ++i)
                samples[i] -= offset * weight[i];
        }
    }

    // Peak normalisation.
    double peak = 0.0;
    for (const double s : samples)
        peak = std::max (peak, s < 0.0 ? -s : s);
    if (peak <= 0.0)
        throw std::runtime_error ("rendered sample is silent");

    // A peak of 0.5, for example, gives a gain of about 1.78.
    const double gain = targetPeakGain / peak;
    for (auto& s : samples)
        s *= gain;
}

//==============================================================================
// Kick: swept sine body plus a short noisy click.

std::vector<double> renderKick (Random& parameters, Random& noise)
{
    // Each draw advances the parameter stream, so adding, removing or moving one changes the
    // values drawn after it and with them the rendered sound. The noise has its own stream and is
    // not shifted by this.
    const int lengthSamples = 24880 + parameters.below (121); // 0.5642 .. 0.5669 s
    const double lengthSeconds = lengthSamples / sampleRateHz;

    const double startHz = 168.0 * parameters.spread (0.02);
    const double endHz = 50.0 * parameters.spread (0.015);
    const double sweepTimeConstantSeconds = 0.030 * parameters.spread (0.05); // settled after ~90 ms
    const double bodyDecaySeconds = 0.165 * parameters.spread (0.05);
    const double bodyAttackSeconds = 0.0006;

    const double clickGain = 0.32 * parameters.gainSpread (1.0);
    const double clickDecaySeconds = 0.0014 * parameters.spread (0.05);
    const double clickToneHz = 1450.0 * parameters.spread (0.02);
    const double clickBandHz = 3600.0 * parameters.spread (0.03);
    const double clickBandQ = 0.8;
    const double clickToneShare = 0.45;

    const Saturator saturator (1.7);

    std::vector<double> out (static_cast<std::size_t> (lengthSamples));

    SweptSine body;
    Decay sweep (sweepTimeConstantSeconds);
    DecayToZero bodyEnvelope (bodyDecaySeconds, lengthSeconds);
    Attack bodyAttack (bodyAttackSeconds);

    SweptSine clickTone;
    Decay clickEnvelope (clickDecaySeconds);
    Biquad clickFilter (Biquad::Type::bandPass, clickBandHz, clickBandQ);

    for (auto& s : out)
    {
        // Falls from startHz towards endHz. With the nominal values it is 168 Hz at first and 50 +
        // 118 * 0.368, about 93 Hz, after 30 ms.
        const double frequencyHz = endHz + (startHz - endHz) * sweep.next();
        const double bodySample = body.next (frequencyHz) * bodyEnvelope.next() * bodyAttack.next();

        const double clickNoise = clickFilter.process (noise.bipolar()) * 2.0;
        const double click = ((1.0 - clickToneShare) * clickNoise + clickToneShare * clickTone.next (clickToneHz))
                             * clickEnvelope.next() * clickGain;

        // Body and click are clipped as one signal, so a loud body also squeezes the click riding
        // on it.
        s = saturator.process (bodySample + click);
    }

    return out;
}

//==============================================================================
// Snare: two damped, slightly falling sines plus a bright noise burst.

std::vector<double> renderSnare (Random& parameters, Random& noise)
{
    const int lengthSamples = 24490 + parameters.below (590); // 0.5553 .. 0.5687 s
    const double lengthSeconds = lengthSamples / sampleRateHz;

    // One factor moves both tones together, so their ratio of about 1.77 varies only by the
    // separate half percent on the high tone.
    const double pitchSpread = parameters.spread (0.015);
    const double lowToneHz = 187.0 * pitchSpread;
    const double highToneHz = 331.0 * pitchSpread * parameters.spread (0.005);
    const double pitchDropRatio = 0.09;              // starts 9 % sharp
    const double pitchDropSeconds = 0.012;
    const double lowToneDecaySeconds = 0.052 * parameters.spread (0.05);
    const double highToneDecaySeconds = 0.034 * parameters.spread (0.05);
    const double lowToneGain = 0.55;
    const double highToneGain = 0.34;
    const double toneAttackSeconds = 0.0004;

    const double noiseGain = 1.0 * parameters.gainSpread (1.0);
    const double noiseFastDecaySeconds = 0.020 * parameters.spread (0.05);
    const double noiseSlowDecaySeconds = 0.105 * parameters.spread (0.05);
    const double noiseSlowShare = 0.30;
    const double noiseHighPassHz = 1300.0 * parameters.spread (0.03);
    const double noiseLowPassHz = 9000.0;     // fourth-order roll-off above this
    const double noiseAttackSeconds = 0.0003;
    const double noiseEndSeconds = lengthSeconds;

    const Saturator saturator (1.3);

    std::vector<double> out (static_cast<std::size_t> (lengthSamples));

    SweptSine lowTone, highTone;
    Decay pitchDrop (pitchDropSeconds);
    DecayToZero lowToneEnvelope (lowToneDecaySeconds, lengthSeconds);
    DecayToZero highToneEnvelope (highToneDecaySeconds, lengthSeconds);
    Attack toneAttack (toneAttackSeconds);

    Biquad noiseHighPass (Biquad::Type::highPass, noiseHighPassHz, 0.707);
    // These two filters run in series, and their q values of 0.54 and 1.31 are those of a
    // fourth-order Butterworth low-pass. Each has a gain equal to its q at the cutoff, so together
    // they give about 0.707 there, or 3 dB down. Change the two as a pair.
    Biquad noiseLowPass (Biquad::Type::lowPass, noiseLowPassHz, 0.54);
    Biquad noiseLowPassSecond (Biquad::Type::lowPass, noiseLowPassHz, 1.31);
    DecayToZero noiseFast (noiseFastDecaySeconds, noiseEndSeconds);
    DecayToZero noiseSlow (noiseSlowDecaySeconds, noiseEndSeconds);
    Attack noiseAttack (noiseAttackSeconds);

    for (auto& s : out)
    {
        // Starts at 1.09, which puts the low tone near 204 Hz, and falls to about 1.033, or 193
        // Hz, after 12 ms.
        const double pitch = 1.0 + pitchDropRatio * pitchDrop.next();
        const double tones = (lowToneGain * lowTone.next (lowToneHz * pitch) * lowToneEnvelope.next()
                              + highToneGain * highTone.next (highToneHz * pitch) * highToneEnvelope.next())
                             * toneAttack.next();

        // The shares add up to 1, so the envelope starts at 1. The fast part shapes the hit and
        // the slow part the tail: after 60 ms they contribute about 0.035 and 0.17.
        const double noiseEnvelope = (1.0 - noiseSlowShare) * noiseFast.next() + noiseSlowShare * noiseSlow.next();
        const double filteredNoise =
            noiseLowPassSecond.process (noiseLowPass.process (noiseHighPass.process (noise.bipolar())));
        const double rattle = noiseGain * filteredNoise * noiseEnvelope * noiseAttack.next();

        s = saturator.process (tones + rattle);
    }

    return out;
}

//==============================================================================
// Metallic noise for hi-hats and cymbal: a cluster of pulse oscillators at
// inharmonic frequencies mixed with white noise, band-limited high up.

struct MetalColour
{
    // Nominal pitches. renderMetal scales them all by one shared factor and then detunes each by
    // up to 0.3 % on its own.
    std::array<double, 6> oscillatorHz;
    // Fraction of each cycle spent at +1. At 0.5 the wave has odd harmonics only; other widths add
    // even ones.
    double pulseWidth;
    double oscillatorGain;      // applied to the averaged cluster
    double noiseGain;
    double bandCentreHz;
    double bandQ;
    double highPassHz;
    double lowPassHz;
    double attackSeconds;
    double transientShare;      // share of the envelope in the fast initial decay
    double transientDecaySeconds;
    double tailDecaySeconds;
    // Should lie before the end of the sample, so that the envelope and not the closing fade
    // brings the sound to zero. At 3.9 s in a file of 176400 samples, the last 4410 have an
    // envelope of 0.
    double silentFromSeconds;   // envelope reaches zero here
    int lengthSamples;
};

// Bright, long: first hi-hat and the cymbal.
constexpr MetalColour brightMetal {
    .oscillatorHz = { 317.0, 426.5, 489.8, 571.3, 693.6, 796.9 },
    .pulseWidth = 0.5,
    .oscillatorGain = 1.0,
    .noiseGain = 0.10,
    .bandCentreHz = 8600.0,
    .bandQ = 1.1,
    .highPassHz = 6600.0,
    .lowPassHz = 16000.0,
    .attackSeconds = 0.0003,
    .transientShare = 0.35,
    .transientDecaySeconds = 0.045,
    .tailDecaySeconds = 0.60,
    .silentFromSeconds = 3.9,
    .lengthSamples = 176400,
};

// Darker, tighter: second hi-hat. More noise, its own cluster, lower band.
constexpr MetalColour darkMetal {
    .oscillatorHz = { 283.4, 351.2, 409.6, 466.9, 604.1, 742.7 },
    .pulseWidth = 0.42,
    .oscillatorGain = 1.0,
    .noiseGain = 0.22,
    .bandCentreHz = 6100.0,
    .bandQ = 0.9,
    .highPassHz = 4200.0,
    .lowPassHz = 9800.0,
    .attackSeconds = 0.0003,
    .transientShare = 0.45,
    .transientDecaySeconds = 0.025,
    .tailDecaySeconds = 0.26,
    .silentFromSeconds = 1.9,
    .lengthSamples = 88200,
};

// Averages the detuned pulses, adds noise, filters the mix and shapes it with a two-part envelope.
// Unlike the drums, the length comes straight from the colour and does not vary.
std::vector<double> renderMetal (const MetalColour& colour, Random& parameters, Random& noise)
{
    const double pitchSpread = parameters.spread (0.015);
    const double transientDecaySeconds = colour.transientDecaySeconds * parameters.spread (0.05);
    const double tailDecaySeconds = colour.tailDecaySeconds * parameters.spread (0.05);
    const double noiseGain = colour.noiseGain * parameters.gainSpread (1.0);
    const double bandCentreHz = colour.bandCentreHz * parameters.spread (0.02);
    constexpr double oscillatorDetuneFraction = 0.003;

    std::vector<PulseOscillator> oscillators;
    oscillators.reserve (colour.oscillatorHz.size());
    for (const double hz : colour.oscillatorHz)
    {
        // The detune is drawn in a statement of its own, ahead of the start phase. As two
        // arguments of one call, the order of the draws would be up to the compiler and the output
        // could differ between builds.
        const double detunedHz = hz * pitchSpread * parameters.spread (oscillatorDetuneFraction);
        oscillators.emplace_back (detunedHz, parameters.unit(), colour.pulseWidth);
    }
    // Dividing by the number of oscillators keeps the cluster within about -1 to 1 even when all
    // the pulses line up.
    const double clusterScale = colour.oscillatorGain / static_cast<double> (oscillators.size());

    Biquad band (Biquad::Type::bandPass, bandCentreHz, colour.bandQ);
    Biquad highPass (Biquad::Type::highPass, colour.highPassHz, 0.707);
    Biquad lowPass (Biquad::Type::lowPass, colour.lowPassHz, 0.707);

    Attack attack (colour.attackSeconds);
    DecayToZero transient (transientDecaySeconds, colour.silentFromSeconds);
    DecayToZero tail (tailDecaySeconds, colour.silentFromSeconds);

    std::vector<double> out (static_cast<std::size_t> (colour.lengthSamples));
    for (auto& s : out)
    {
        double cluster = 0.0;
        for (auto& oscillator : oscillators)
            cluster += oscillator.next();

        const double raw = cluster * clusterScale + noiseGain * noise.bipolar();
        // The filters also remove the constant part of an uneven pulse: a width of 0.42 averages 2
        // * 0.42 - 1 = -0.16, which the band-pass blocks.
        const double filtered = lowPass.process (highPass.process (band.process (raw)));

        const double envelope = colour.transientShare * transient.next() + (1.0 - colour.transientShare) * tail.next();
        s = filtered * envelope * attack.next();
    }

    return out;
}

//==============================================================================

int setIndex (SampleSet set)
{
    // These numbers go into the seed, so changing one gives that whole set new sounds. Spelling
    // them out keeps them independent of the order of the enum.
    switch (set)
    {
        case SampleSet::kick:             return 0;
        case SampleSet::snare:            return 1;
        case SampleSet::metalNoiseBright: return 2;
        case SampleSet::metalNoiseDark:   return 3;
    }
    return 0;
}

// Puts the set index above bit 31 and the variant below it, so no two valid pairs share a seed.
// Set 3 with variant 7 gives 0x300000007 before the salt is mixed in. Changing the salt changes
// all the samples.
std::uint64_t seedFor (SampleSet set, int variant)
{
    constexpr std::uint64_t productSalt = 0x5158343153474e31ull;
    return productSalt ^ (static_cast<std::uint64_t> (setIndex (set)) << 32) ^ static_cast<std::uint64_t> (variant);
}
} // namespace

//==============================================================================

std::string sampleName (SampleSet set, int variant)
{
    const auto number = std::to_string (variant);
    switch (set)
    {
        case SampleSet::kick:             return "qx41_kick" + number;
        case SampleSet::snare:            return "qx41_snare" + number;
        case SampleSet::metalNoiseBright: return "qx41_noise1_" + number;
        case SampleSet::metalNoiseDark:   return "qx41_noise2_" + number;
    }
    // Reached only by a value outside the enum, which gets an empty name. The variant number is
    // not checked here.
    return {};
}

bool storesInfoName (SampleSet set)
{
    return set == SampleSet::metalNoiseBright || set == SampleSet::metalNoiseDark;
}

std::vector<double> renderSample (SampleSet set, int variant)
{
    // Variants count from 1, so 0 and 16 both throw.
    if (variant < 1 || variant > variantsPerSet)
        throw std::out_of_range ("variant out of range");

    const auto seed = seedFor (set, variant);
    Random parameters (seed);
    // A second stream from a different seed, so the noise does not depend on how many parameters a
    // renderer draws.
    Random noise (seed ^ 0xa5a5a5a5a5a5a5a5ull);

    std::vector<double> samples;
    // A value outside the enum matches no case and leaves the vector empty, which finishSample
    // rejects with an exception.
    switch (set)
    {
        case SampleSet::kick:             samples = renderKick (parameters, noise); break;
        case SampleSet::snare:            samples = renderSnare (parameters, noise); break;
        case SampleSet::metalNoiseBright: samples = renderMetal (brightMetal, parameters, noise); break;
        case SampleSet::metalNoiseDark:   samples = renderMetal (darkMetal, parameters, noise); break;
    }

    finishSample (samples);
    return samples;
}
} // namespace qx41::samplegen
