#pragma once

// Small helpers for the engine tests: in-memory sample readers, a stand-alone drum
// synthesiser built like the product builds one, processor set-up and rendering, and the
// settings files under the temporary home.
#include "ClapSound.h"
#include "ClapSynth.h"
#include "ClapVoice.h"
#include "QX41AudioProcessor.h"
#include "TestHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace qx41test
{
    /** A reader over float samples held in memory (every channel gets the same samples). */
    class BufferReader : public juce::AudioFormatReader
    {
    public:
        BufferReader (std::vector<float> samplesIn, double rate = 44100.0, int channels = 1)
            : juce::AudioFormatReader (nullptr, "Test buffer"), samples (std::move (samplesIn))
        {
            sampleRate = rate;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = (juce::int64) samples.size();
            numChannels = (unsigned int) channels;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples, lengthInSamples);

            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destChannels[ch] != nullptr && numSamples > 0)
                    std::memcpy (destChannels[ch] + startOffsetInDestBuffer, samples.data() + startSampleInFile,
                                 (size_t) numSamples * sizeof (float));

            return true;
        }

    private:
        std::vector<float> samples;
    };

    /** One drum outside the processor: 16 voices, and 15 variants named V0..V14 made from
        one recording, as the processor builds its drums. */
    template <typename Synth>
    struct StandaloneDrumOf
    {
        explicit StandaloneDrumOf (std::vector<float> recording = std::vector<float> (44100, 1.0f), int numSounds = 15)
            : reader (std::move (recording))
        {
            for (int i = 0; i < 16; ++i)
                synth.addVoice (new VeldrimarkMarlith::ClapVoice());

            for (int i = 0; i < numSounds; ++i)
            {
                juce::BigInteger notes;
                notes.setBit (60);
                synth.addSound (new VeldrimarkMarlith::ClapSound ("V" + juce::String (i), reader, notes, 0.0001, 0.0001, 10.0));
            }

            synth.setCurrentPlaybackSampleRate (44100.0);
        }

        VeldrimarkMarlith::ClapVoice& voice (int index)
        {
            return *dynamic_cast<VeldrimarkMarlith::ClapVoice*> (synth.getVoice (index));
        }

        void forEachVoice (const std::function<void (VeldrimarkMarlith::ClapVoice&)>& function)
        {
            for (int i = 0; i < synth.getNumVoices(); ++i)
                function (voice (i));
        }

        /** Voices that hold a sound. */
        std::vector<VeldrimarkMarlith::ClapVoice*> activeVoices()
        {
            std::vector<VeldrimarkMarlith::ClapVoice*> found;

            for (int i = 0; i < synth.getNumVoices(); ++i)
                if (voice (i).getCurrentlyPlayingSound() != nullptr)
                    found.push_back (&voice (i));

            return found;
        }

        /** Renders the MIDI (all at sample 0) into a buffer of the given shape and returns it. */
        juce::AudioBuffer<float> render (const std::vector<juce::MidiMessage>& messages, int numSamples, int channels = 2)
        {
            juce::AudioBuffer<float> buffer (channels, numSamples);
            buffer.clear();
            juce::MidiBuffer midi;

            for (const auto& m : messages)
                midi.addEvent (m, 0);

            synth.renderNextBlock (buffer, midi, 0, numSamples);
            return buffer;
        }

        /** Plays a note-on straight into the synthesiser and returns the voice it started (or
            null). Voices released by earlier notes are rendered away first. */
        VeldrimarkMarlith::ClapVoice* play (int note, float velocity = 1.0f)
        {
            render ({}, 8);
            const auto before = activeVoices();
            synth.noteOn (1, note, velocity);

            for (auto* v : activeVoices())
                if (std::find (before.begin(), before.end(), v) == before.end())
                    return v;

            return nullptr;
        }

        BufferReader reader;
        Synth synth;
    };

    using StandaloneDrum = StandaloneDrumOf<VeldrimarkMarlith::ClapSynth>;

    inline juce::String soundNameOf (const juce::SynthesiserVoice& voice)
    {
        if (auto* sound = dynamic_cast<VeldrimarkMarlith::ClapSound*> (voice.getCurrentlyPlayingSound().get()))
            return sound->name;

        return {};
    }

    //==============================================================================
    /** Sets the output layout (1 or 2 channels) and prepares the processor. */
    inline void prepare (QX41AudioProcessor& p, double rate, int blockSize, int channels = 2)
    {
        auto layout = p.getBusesLayout();
        layout.getChannelSet (false, 0) = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        p.setBusesLayout (layout);
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
    }

    inline std::unique_ptr<QX41AudioProcessor> makePreparedProcessor (double rate = 44100.0, int blockSize = 512,
                                                                      int channels = 2)
    {
        auto p = std::make_unique<QX41AudioProcessor>();
        prepare (*p, rate, blockSize, channels);
        return p;
    }

    /** Gives every voice of every drum the same random sequence, so that two processors
        fed the same MIDI humanise and detune alike. */
    inline void seedVoices (QX41AudioProcessor& p, juce::int64 seed)
    {
        for (auto& synth : p.synths)
            synth->forEachVoice<VeldrimarkMarlith::ClapVoice> ([seed] (auto& voice) { voice.random.setSeed (seed); });
    }

    /** Renders `totalSamples` in blocks of `blockSize`; the messages go into the first block
        at sample 0. Returns the whole output. */
    inline juce::AudioBuffer<float> renderProcessor (QX41AudioProcessor& p, const std::vector<juce::MidiMessage>& messages,
                                                     int totalSamples, int blockSize = 512)
    {
        const auto channels = p.getTotalNumOutputChannels();
        juce::AudioBuffer<float> output (channels, totalSamples);
        output.clear();

        for (int start = 0; start < totalSamples; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, totalSamples - start);
            juce::AudioBuffer<float> block (channels, n);

            // What the host hands over is not necessarily clear.
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.25f, n);

            juce::MidiBuffer midi;

            if (start == 0)
                for (const auto& m : messages)
                    midi.addEvent (m, 0);

            p.processBlock (block, midi);

            for (int ch = 0; ch < channels; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }

        return output;
    }

    inline std::vector<juce::MidiMessage> notesOn (std::initializer_list<int> notes, juce::uint8 velocity = 100)
    {
        std::vector<juce::MidiMessage> messages;

        for (auto n : notes)
            messages.push_back (juce::MidiMessage::noteOn (1, n, velocity));

        return messages;
    }

    inline float peakOf (const juce::AudioBuffer<float>& buffer, int channel)
    {
        return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
    }

    inline bool isDigitalSilence (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (ch, i) != 0.0f)
                    return false;

        return true;
    }

    //==============================================================================
    /** The data root and settings files under the temporary home. */
    inline juce::File dataRoot()               { return documentsFolder().getChildFile ("Veldrimark"); }
    inline juce::File settingsFolder()         { return dataRoot().getChildFile ("Settings"); }
    inline juce::File productSettingsFile()    { return settingsFolder().getChildFile ("QX-41.vks"); }
    inline juce::File globalSettingsFile()     { return settingsFolder().getChildFile ("Veldrimark.vks"); }

    /** Moves any existing data root aside for the lifetime of the object and puts it back
        afterwards, removing whatever the test left there. */
    class ScopedCleanDataRoot
    {
    public:
        ScopedCleanDataRoot()
        {
            root = dataRoot();

            if (root.exists() || root.isSymbolicLink())
            {
                asideFolder = createUniqueFolder (root.getParentDirectory(), "Veldrimark-aside-");
                aside = asideFolder.getChildFile (root.getFileName());
                root.moveFileTo (aside);
            }
        }

        ~ScopedCleanDataRoot()
        {
            if (root.isSymbolicLink())
                root.deleteFile();
            else
                root.deleteRecursively();

            if (asideFolder != juce::File())
            {
                aside.moveFileTo (root);
                asideFolder.deleteRecursively();
            }
        }

    private:
        juce::File root, asideFolder, aside;

        JUCE_DECLARE_NON_COPYABLE (ScopedCleanDataRoot)
    };

    /** Writes settings files for the lifetime of the object; the old contents (or their
        absence) come back afterwards. */
    class ScopedSettingsFiles
    {
    public:
        ScopedSettingsFiles()
        {
            for (auto* saved : { &product, &global })
                saved->file = saved == &product ? productSettingsFile() : globalSettingsFile();

            for (auto* saved : { &product, &global })
            {
                saved->existed = saved->file.existsAsFile();

                if (saved->existed)
                    saved->file.loadFileAsData (saved->contents);

                saved->file.deleteFile();
            }
        }

        ~ScopedSettingsFiles()
        {
            for (auto* saved : { &product, &global })
            {
                saved->file.deleteFile();

                if (saved->existed)
                    saved->file.replaceWithData (saved->contents.getData(), saved->contents.getSize());
            }
        }

        void writeProduct (const juce::String& text) const { write (product.file, text); }
        void writeGlobal (const juce::String& text) const  { write (global.file, text); }

    private:
        struct Saved
        {
            juce::File file;
            bool existed = false;
            juce::MemoryBlock contents;
        };

        static void write (const juce::File& file, const juce::String& text)
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
        }

        Saved product, global;

        JUCE_DECLARE_NON_COPYABLE (ScopedSettingsFiles)
    };
}
