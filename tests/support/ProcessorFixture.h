/*
 * Runs the processor block by block and gathers all it plays in one growing buffer, so a test can
 * examine the whole rendering afterwards. Construction prepares the processor. Each rendered block
 * then goes through processBlock, is appended to the output and moves the play head on by its
 * length. The onset search reads that gathered output, so the blocks of interest must be rendered
 * first.
 */
#pragma once

#include "FakePlayHead.h"
#include "QX41AudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace qx41test
{
    /** A prepared processor with a play head, rendering blocks and collecting the output. */
    struct ProcessorRig
    {
        explicit ProcessorRig (double rate = 48000.0, int preparedBlock = 512, int channels = 2)
            : sampleRate (rate), processor (std::make_unique<QX41AudioProcessor>())
        {
            /* The layout is set before prepareToPlay, so that the processor is prepared for the
               channels it will render. One channel gives mono, any other count stereo. */
            auto layout = processor->getBusesLayout();
            layout.getChannelSet (false, 0) = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            processor->setBusesLayout (layout);
            processor->setPlayHead (&playHead);
            processor->setRateAndBufferSizeDetails (rate, preparedBlock);
            processor->prepareToPlay (rate, preparedBlock);
        }

        ~ProcessorRig()
        {
            processor->releaseResources();
        }

        /** Renders one block with the given MIDI; the output is appended to `output`. */
        void render (int numSamples, juce::MidiBuffer midi = {})
        {
            juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), numSamples);
            processor->processBlock (buffer, midi);

            if (output.getNumSamples() == 0)
                output.setSize (buffer.getNumChannels(), 0);

            const auto start = output.getNumSamples();
            /* The first flag keeps the blocks gathered so far; without it, growing the buffer
               would lose them. */
            output.setSize (buffer.getNumChannels(), start + numSamples, true, true);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                output.copyFrom (ch, start, buffer, ch, 0, numSamples);

            /* Moved only after the block, so processBlock sees the position of the block's first
               sample. */
            playHead.advance (numSamples, sampleRate);
        }

        /** Renders a length in blocks of one size. */
        void renderFor (int totalSamples, int blockSize)
        {
            /* The last block is cut to fit: 1000 samples in blocks of 512 give 512 and 488.
               blockSize must be above zero, or done never reaches the total. */
            for (int done = 0; done < totalSamples; done += blockSize)
                render (juce::jmin (blockSize, totalSamples - done));
        }

        /** Sample positions where sound starts after at least `gap` silent samples. */
        std::vector<int> onsets (int channel = 0, int gap = 200) const
        {
            std::vector<int> found;
            /* Starting with a full gap lets sound at sample 0 count as an onset. */
            int silent = gap;
            const auto* data = output.getReadPointer (channel);

            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                if (std::abs (data[i]) > 1.0e-6f)
                {
                    /* A shorter silence, such as a zero crossing inside a hit, starts no new
                       onset. */
                    if (silent >= gap)
                        found.push_back (i);

                    silent = 0;
                }
                else
                {
                    ++silent;
                }
            }

            return found;
        }

        /** Leaves only the Kick sounding, with its shortest decay, so every hit is a clean onset. */
        void isolateKick()
        {
            /* Parameters lie five to a drum; drum 0 is skipped and stays audible. */
            for (int d = 1; d < QX41AudioProcessor::numDrums; ++d)
                setParameter (5 * d + QX41AudioProcessor::drumMute, 1.0f);

            setParameter (QX41AudioProcessor::drumDecay, 0.0f);
        }

        void setParameter (int index, float value)
        {
            processor->params[(size_t) index]->setValue (value);
        }

        double sampleRate;
        /* Declared before the processor, so it is destroyed after it: the processor is given a
           pointer to it. */
        FakePlayHead playHead;
        std::unique_ptr<QX41AudioProcessor> processor;
        juce::AudioBuffer<float> output;
    };

    inline juce::MidiBuffer noteOn (int note, int samplePosition = 0, juce::uint8 velocity = 100)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), samplePosition);
        return midi;
    }

    inline juce::MidiBuffer noteOff (int note, int samplePosition = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOff (1, note), samplePosition);
        return midi;
    }
}
