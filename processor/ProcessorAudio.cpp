#include "QX41AudioProcessor.h"

#include "BlockTimeline.h"
#include "ClapVoice.h"

#include <optional>

namespace
{
    // Room for the events of one rendering chunk: as much as the CLAP adapter hands over for
    // one block (64 KB), which is the most of our adapters; JUCE's VST3 and VST2 wrappers set
    // no bound, so what does not fit is dropped and counted.
    constexpr size_t midiBytesPerChunk = 65536;

    // Every event in a MidiBuffer carries its sample position and size before its bytes.
    constexpr size_t midiEventOverhead = sizeof (juce::int32) + sizeof (juce::uint16);

    // The sequencer replaces a chunk's events by its own and writes at most one note per row
    // at each sample, so a chunk of this length always has room for them.
    constexpr int maxChunkSamples = (int) (midiBytesPerChunk / (Arpeggiator::numRows * (midiEventOverhead + 3)));

    /** Channel messages, the only events the drums and the sequencer keys read. A SysEx
        longer than 8 bytes would be copied to the heap by every synthesiser that reads it. */
    bool isChannelMessage (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.numBytes > 0 && event.data[0] >= 0x80 && event.data[0] < 0xf0;
    }
}

double QX41AudioProcessor::stepFactorFor (int rate, bool isTriplet, double current) noexcept
{
    constexpr double straight[] { 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125 };
    // A bar has no triplet form: with the triplet flag a bar is still one bar long.
    constexpr double triplets[] { 1.0, 0.333333333, 0.166666666, 0.083333333, 0.041666666, 0.020833333 };

    if (rate < 0 || rate > 5)
        return current;

    return isTriplet ? triplets[rate] : straight[rate];
}

void QX41AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    currentBlockSize = maximumExpectedSamplesPerBlock >= 1 ? maximumExpectedSamplesPerBlock : 256;

    prepareInternalBuffers (currentBlockSize);

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->setCurrentPlaybackSampleRate (currentSampleRate);

    masterGain.reset (currentSampleRate, 0.01);
    masterDrive.prepare (currentSampleRate);
    masterReverb.setSampleRate (currentSampleRate);
    masterReverb.prepare();
    masterReverb.prepare();
    reverbLevel.reset (currentSampleRate, 0.01);
    masterCompressor.setRate (currentSampleRate);
    masterFilter.prepare (currentSampleRate);

    // These mappings depend on the sample rate.
    for (auto index : { (int) filterCutoffIndex, (int) filterResonanceIndex, (int) driveIndex,
                        (int) reverbIndex, (int) compressorIndex })
        params[(size_t) index]->setValue (params[(size_t) index]->getValue());

    for (int d = 0; d < numDrums; ++d)
        params[(size_t) (5 * d + drumDecay)]->setValue (params[(size_t) (5 * d + drumDecay)]->getValue());

    for (int d = 0; d < numDrums; ++d)
        params[(size_t) (5 * d + drumPitch)]->setValue (params[(size_t) (5 * d + drumPitch)]->getValue());

    for (int d = 0; d < numDrums; ++d)
    {
        const auto attack = d < 2 ? 0.001f : 0.002f;
        synths[(size_t) d]->forEachVoice<VeldrimarkMarlith::ClapVoice> ([attack] (auto& voice) { voice.setAttackTime (attack); });
    }

    stepFactor = stepFactorFor (rateIndex.load (std::memory_order_relaxed), triplet.load (std::memory_order_relaxed), stepFactor);
    arpeggiator.setTempo (tempo, stepFactor, currentSampleRate);

    if (arpReset.load (std::memory_order_relaxed))
        arpeggiator.resetPosition();
}

void QX41AudioProcessor::prepareInternalBuffers (int blockSize)
{
    workBuffer.setSize (2, blockSize, false, false, true);
    reverbSendBuffer.setSize (2, blockSize, false, false, true);
    chunkMidi.ensureSize (midiBytesPerChunk);
}

void QX41AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = getTotalNumOutputChannels();

    buffer.clear();

    auto bpm = 120.0;
    auto ppq = 0.0;
    auto playing = false;
    std::optional<juce::AudioPlayHead::LoopPoints> loop;

    if (auto* playHead = getPlayHead())
    {
        if (auto position = playHead->getPosition())
        {
            if (auto hostBpm = position->getBpm(); hostBpm.hasValue() && *hostBpm != 0.0 && std::isfinite (*hostBpm) && *hostBpm > 0.0)
                bpm = *hostBpm;

            if (auto hostPpq = position->getPpqPosition(); hostPpq.hasValue() && std::isfinite (*hostPpq))
                ppq = *hostPpq;

            playing = position->getIsPlaying();

            if (auto points = position->getLoopPoints(); points.hasValue() && position->getIsLooping())
                loop = *points;
        }
    }

    tempo = bpm;
    stepFactor = stepFactorFor (rateIndex.load (std::memory_order_relaxed), triplet.load (std::memory_order_relaxed), stepFactor);

    // Blocks longer than the prepared size are rendered in chunks that fit the work buffers,
    // and a block in which the host's loop wraps is split at the wrap.
    const auto maxChunk = juce::jlimit (1, maxChunkSamples, juce::jmin (workBuffer.getNumSamples(), reverbSendBuffer.getNumSamples()));
    BlockTimeline timeline (ppq, playing ? tempo / (60.0 * currentSampleRate) : 0.0, loop);

    for (int start = 0; start < numSamples;)
    {
        const auto run = timeline.runFrom (start, juce::jmin (maxChunk, numSamples - start));
        const auto chunk = run.length;

        copyChunkMidi (midi, start, chunk);
        runSequencer (chunkMidi, chunk, run.ppq, playing, run.wrapped);

        if (! bypass.load (std::memory_order_relaxed) && (numChannels == 1 || numChannels == 2))
        {
            workBuffer.clear (0, chunk);
            renderDrumBlock (workBuffer, chunkMidi, chunk);

            // A mono output carries the left channel of the stereo render.
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, start, workBuffer, ch, 0, chunk);
        }

        start += chunk;
    }

    midi.clear();
}

void QX41AudioProcessor::copyChunkMidi (const juce::MidiBuffer& hostMidi, int start, int numSamples)
{
    chunkMidi.clear();

    for (auto it = hostMidi.findNextSamplePosition (start); it != hostMidi.cend(); ++it)
    {
        const auto event = *it;

        if (event.samplePosition >= start + numSamples)
            break;

        if (! isChannelMessage (event))
            continue;

        // Growing the buffer here would allocate on the audio thread.
        if ((size_t) chunkMidi.data.size() + midiEventOverhead + (size_t) event.numBytes > midiBytesPerChunk)
        {
            midiEventsDropped.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        chunkMidi.addEvent (event.data, event.numBytes, event.samplePosition - start);
    }
}

void QX41AudioProcessor::runSequencer (juce::MidiBuffer& midi, int numSamples, double ppq, bool playing, bool loopWrapped)
{
    if (! sequencerPower.load (std::memory_order_relaxed))
    {
        sequencerRunning = false;
    }
    else
    {
        if (startWithKey.load (std::memory_order_relaxed))
        {
            const auto startNote = sequencerStartNote.load (std::memory_order_relaxed);
            const auto stopNote = sequencerStopNote.load (std::memory_order_relaxed);

            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();

                if (message.isNoteOn())
                {
                    if (message.getNoteNumber() == startNote)
                    {
                        sequencerRunning = true;
                        hostIndependent = ! playing;
                        startedByKey = true;
                    }

                    if (message.getNoteNumber() == stopNote)
                    {
                        sequencerRunning = false;
                        startedByKey = false;
                    }
                }
                else if (message.isNoteOff() && message.getNoteNumber() == startNote
                         && detectNoteOff.load (std::memory_order_relaxed))
                {
                    sequencerRunning = false;
                    startedByKey = false;
                }
            }
        }
        else if (playing)
        {
            sequencerRunning = true;
            hostIndependent = false;
            startedByKey = false;
        }

        if (sequencerRunning.load (std::memory_order_relaxed))
        {
            arpeggiator.running = true;
            arpeggiator.setTempo (tempo, stepFactor, currentSampleRate);

            if (! hostIndependent.load (std::memory_order_relaxed))
            {
                if (loopWrapped)
                    arpeggiator.wrapToPosition (ppq);
                else
                    arpeggiator.syncToPosition (ppq);
            }

            arpeggiator.process (midi, numSamples);
        }
    }

    if (playing)
        return;

    if (sequencerRunning.load (std::memory_order_relaxed))
    {
        if (hostIndependent.load (std::memory_order_relaxed))
            return;

        if (! startWithKey.load (std::memory_order_relaxed) || startedByKey.load (std::memory_order_relaxed))
            stopSequencer();
    }
    else
    {
        stopSequencer();
    }
}

void QX41AudioProcessor::applyRunKey (bool shouldRun)
{
    // The power first: a block that saw the run flag with the power still off would switch
    // the sequencer off again.
    if (shouldRun)
        sequencerPower = true;

    sequencerRunning = shouldRun;
    startedByKey = false;
    hostIndependent = true;

    if (arpReset.load (std::memory_order_relaxed))
        arpeggiator.rewindFromMessageThread();
}

void QX41AudioProcessor::stopSequencer()
{
    if (arpReset.load (std::memory_order_relaxed))
        arpeggiator.resetPosition();

    sequencerRunning = false;
    arpeggiator.running = false;
    arpeggiator.restartPending = true;
}

void QX41AudioProcessor::renderDrumBlock (juce::AudioBuffer<float>& stereoBuffer, juce::MidiBuffer& midi, int numSamples)
{
    jassert (stereoBuffer.getNumChannels() == 2 && stereoBuffer.getNumSamples() >= numSamples);

    const juce::ScopedNoDenormals noDenormals;

    for (int d = 0; d < numDrums; ++d)
        if (synths[(size_t) d] != nullptr && ! mute[(size_t) d].load (std::memory_order_relaxed))
            synths[(size_t) d]->renderNextBlock (stereoBuffer, midi, 0, numSamples);

    auto* left = stereoBuffer.getWritePointer (0);
    auto* right = stereoBuffer.getWritePointer (1);

    // A settled ramp gives its target every sample, so once it has settled the rest of the
    // block takes that value once.
    int i = 0;

    for (; i < numSamples && masterGain.isRamping(); ++i)
    {
        const auto g = masterGain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    if (i < numSamples)
    {
        const auto g = masterGain.getTarget();

        for (; i < numSamples; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
    }

    if (filterOn.load (std::memory_order_relaxed) && numSamples >= 1)
        masterFilter.process (left, right, numSamples);

    masterDrive.process (stereoBuffer, numSamples);

    if (params[(size_t) compressorIndex]->getValue() > 0.0f && numSamples >= 1)
        masterCompressor.process (left, right, numSamples);

    if (params[(size_t) reverbIndex]->getValue() > 0.0f)
    {
        // The reverb reads its input and writes its output sample by sample, so it can read
        // the dry block and write the send buffer directly.
        masterReverb.process (stereoBuffer, reverbSendBuffer, numSamples);

        const auto* sendLeft = reverbSendBuffer.getReadPointer (0);
        const auto* sendRight = reverbSendBuffer.getReadPointer (1);

        for (i = 0; i < numSamples && reverbLevel.isRamping(); ++i)
        {
            const auto w = reverbLevel.getNextValue();
            left[i] += sendLeft[i] * w;
            right[i] += sendRight[i] * w;
        }

        if (i < numSamples)
        {
            const auto w = reverbLevel.getTarget();

            for (; i < numSamples; ++i)
            {
                left[i] += sendLeft[i] * w;
                right[i] += sendRight[i] * w;
            }
        }
    }
}
