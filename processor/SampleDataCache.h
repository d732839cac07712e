#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Decoded drum samples shared by every processor of the process: the embedded recordings
    are decoded once while any processor holds them, not once per instance and per drum. */
class SampleDataCache
{
public:
    using Data = std::shared_ptr<const juce::AudioBuffer<float>>;

    /** The decoded samples for a key, decoding `length + 4` samples of `channels` channels
        from the reader when no live copy exists; an empty key decodes a private copy. */
    static Data get (const juce::String& key, juce::AudioFormatReader& reader, int length, int channels);
};
