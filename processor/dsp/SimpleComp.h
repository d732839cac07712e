#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

namespace chunkware_simple
{

/** One-pole smoothing coefficient for a time constant at a sample rate. */
class EnvelopeDetector
{
public:
    explicit EnvelopeDetector (double timeMs = 1.0, double sampleRate = 44100.0);
    virtual ~EnvelopeDetector() = default;

    virtual void setTimeMs (double ms);
    virtual double getTimeMs() const           { return timeMs; }
    virtual void setRate (double sampleRate);
    virtual double getRate() const             { return rate; }

    double getCoefficient() const noexcept     { return coefficient; }

protected:
    virtual void updateCoefficient();

    double rate;
    double timeMs;
    double coefficient = 0.0;
};

/** A pair of detectors: one for a rising level, one for a falling one. */
class AttRelEnvelope
{
public:
    AttRelEnvelope (double attackMs = 10.0, double releaseMs = 100.0);
    virtual ~AttRelEnvelope() = default;

    virtual void setAttackMs (double ms)       { attack.setTimeMs (ms); }
    virtual double getAttackMs() const         { return attack.getTimeMs(); }
    virtual void setReleaseMs (double ms)      { release.setTimeMs (ms); }
    virtual double getReleaseMs() const        { return release.getTimeMs(); }
    virtual void setRate (double sampleRate);
    virtual double getRate() const             { return attack.getRate(); }

protected:
    EnvelopeDetector attack;
    EnvelopeDetector release;
};

/** Peak compressor on a stereo pair, linked by the louder channel.

    Threshold, ratio and make-up gain may be set from any thread while the audio thread runs
    process(); the envelope belongs to the audio thread.
*/
class SimpleComp : public AttRelEnvelope
{
public:
    SimpleComp();

    virtual void setThresholdDb (double db)    { thresholdDb.store (db, std::memory_order_relaxed); }
    /** Slope above the threshold: 0.1 is 10:1, 1 leaves the signal uncompressed. */
    virtual void setRatioFactor (double factor) { ratioFactor.store (factor, std::memory_order_relaxed); }
    virtual double getThresholdDb() const      { return thresholdDb.load (std::memory_order_relaxed); }
    virtual double getRatioFactor() const      { return ratioFactor.load (std::memory_order_relaxed); }
    virtual void resetEnvelope()               { envelopeDb = dcOffset; }

    void setMakeUpGain (float gain) noexcept   { makeUpGain.store (gain, std::memory_order_relaxed); }
    float getMakeUpGain() const noexcept       { return makeUpGain.load (std::memory_order_relaxed); }

    /** Linear gain reduction and total gain of the last frame, for metering. */
    float getLastGainReduction() const noexcept { return lastGainReduction.load (std::memory_order_relaxed); }
    float getLastGain() const noexcept          { return lastGain.load (std::memory_order_relaxed); }
    double getEnvelopeDb() const noexcept       { return envelopeDb; }

    /** Gain computer for one frame, in place. */
    void process (float& left, float& right) noexcept
    {
        // 20 / ln 10 turns a natural log into dB; ln 10 / 20 turns dB back into a log gain.
        constexpr double dbPerNeper = 8.685889638065037;
        constexpr double nepersPerDb = 0.11512925464970228;

        const auto peak = (double) std::max (std::abs (left), std::abs (right));
        const auto levelDb = dbPerNeper * std::log (dcOffset + peak) - thresholdDb.load (std::memory_order_relaxed);
        const auto overDb = dcOffset + std::max (levelDb, 0.0);

        const auto coefficient = overDb > envelopeDb ? attack.getCoefficient() : release.getCoefficient();
        envelopeDb = overDb + coefficient * (envelopeDb - overDb);

        const auto slope = ratioFactor.load (std::memory_order_relaxed) - 1.0;
        const auto reduction = std::exp ((envelopeDb - dcOffset) * slope * nepersPerDb);
        const auto gain = reduction * (double) makeUpGain.load (std::memory_order_relaxed);

        lastGainReduction.store ((float) reduction, std::memory_order_relaxed);
        lastGain.store ((float) gain, std::memory_order_relaxed);

        left = (float) ((double) left * gain);
        right = (float) ((double) right * gain);
    }

    /** The frame-by-frame process() over a block, in place, with the same results to the bit.
        Threshold, ratio and make-up gain are read once for the block. */
    void process (float* left, float* right, int numSamples) noexcept;

private:
    /** A peak under this is certain to come out below the threshold in process()'s arithmetic,
        logarithm error included, so its level need not be worked out; 0 when no peak is. */
    static double quietPeakFor (double thresholdDb) noexcept;

    // Keeps the logarithm finite on silence and the envelope off the denormal range.
    static constexpr double dcOffset = 1.0e-25;

    std::atomic<float> lastGain { 1.0f };
    std::atomic<float> lastGainReduction { 1.0f };
    std::atomic<double> thresholdDb { 0.0 };
    std::atomic<double> ratioFactor { 1.0 };
    std::atomic<float> makeUpGain { 1.0f };
    double envelopeDb = dcOffset;
};

} // namespace chunkware_simple
