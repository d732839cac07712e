/*
 * Turns one recording into a sound of at most a set length. The length is worked out first, then
 * handed to the shared sample cache with the channel count, capped at two; the envelope times
 * become samples at the recording's own rate.
 */
#include "ClapSound.h"

#include "SampleDataCache.h"

#include <cmath>

namespace VeldrimarkMarlith
{

namespace
{
    int lengthOf (const juce::AudioFormatReader& source, double maxLengthSeconds)
    {
        if (source.sampleRate <= 0.0 || source.lengthInSamples <= 0)
            return 0;

        // At 48000 Hz with a 2 second limit this gives 96000, or the whole recording if that is
        // shorter.
        return (int) juce::jmin ((juce::int64) std::floor (source.sampleRate * maxLengthSeconds),
                                 source.lengthInSamples);
    }
}

ClapSound::ClapSound (const juce::String& soundName, juce::AudioFormatReader& source,
                      const juce::BigInteger& notes, double attackSeconds,
                      double releaseSeconds, double maxLengthSeconds,
                      const juce::String& sourceKey)
    : name (soundName),
      sourceSampleRate (source.sampleRate),
      midiNotes (notes),
      length (lengthOf (source, maxLengthSeconds)),
      sharedData (SampleDataCache::get (sourceKey, source,
                                        length, juce::jmin (2, (int) source.numChannels))),
      data (*sharedData),
      attackSamples (juce::roundToInt (attackSeconds * source.sampleRate)),
      releaseSamples (juce::roundToInt (releaseSeconds * source.sampleRate))
{
}

bool ClapSound::appliesToNote (int midiNoteNumber)
{
    // Relaxed order is enough: the number stands alone, and no other data is published through it.
    return midiNoteNumber == note.load (std::memory_order_relaxed);
}

bool ClapSound::appliesToChannel (int)
{
    return true;
}

} // namespace VeldrimarkMarlith
