#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace VeldrimarkMarlith
{

/** One sample variant of a drum, copied out of its reader, answering to a single note. */
class ClapSound : public juce::SynthesiserSound
{
public:
    /** Samples are shared by every sound made from the same `sourceKey` (the recording's name). */
    ClapSound (const juce::String& soundName, juce::AudioFormatReader& source,
               const juce::BigInteger& notes, double attackSeconds,
               double releaseSeconds, double maxLengthSeconds,
               const juce::String& sourceKey = {});

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

    const juce::String name;
    const double sourceSampleRate;
    const juce::BigInteger midiNotes;
    const int length;

private:
    const std::shared_ptr<const juce::AudioBuffer<float>> sharedData;

public:
    const juce::AudioBuffer<float>& data;   // length + 4 samples, so interpolation may read past the end
    const int attackSamples;
    const int releaseSamples;

    // Written by the note map on the message thread, read by note handling on the audio thread.
    std::atomic<int> note { 60 };

private:
    JUCE_LEAK_DETECTOR (ClapSound)
};

} // namespace VeldrimarkMarlith
