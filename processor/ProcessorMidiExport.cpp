#include "QX41AudioProcessor.h"

namespace
{
    // One step is always 96 ticks; the time division carries the step rate instead.
    constexpr int ticksPerStep = 96;

    int ticksPerQuarterNoteFor (int rate, bool isTriplet) noexcept
    {
        // Steps of the rate in one quarter note.
        constexpr double straight[] { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 };
        constexpr double tripletFactors[] { 1.0, 0.75, 1.5, 3.0, 6.0, 12.0 };

        const auto factor = rate >= 0 && rate < 6 ? (isTriplet ? tripletFactors : straight)[rate] : 1.0;
        return (int) (factor * ticksPerStep);
    }

    juce::MidiMessageSequence patternSequence (const Arpeggiator& engine, const std::array<std::atomic<int>, QX41AudioProcessor::numDrums>& noteMap)
    {
        juce::MidiMessageSequence sequence;
        const auto steps = engine.getStepCount();

        for (int step = 0; step < steps; ++step)
        {
            for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
            {
                if (! engine.getStep (drum, step))
                    continue;

                // A note outside the MIDI range (a hand-edited settings file) would wrap to
                // another drum's note; the sequencer plays nothing for it, and nor do we.
                const auto note = noteMap[(size_t) drum].load (std::memory_order_relaxed);

                if (note < 0 || note > 127)
                    continue;

                // addEvent places an event after those at the same time, so note-ons keep the
                // drum order and a step's note-offs come before the next step's note-ons.
                const auto start = (double) (ticksPerStep * step);
                sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), start);
                sequence.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), start + ticksPerStep);
            }
        }

        return sequence;
    }

    /** One unbuffered write, so a short write (a full disk) is seen; no sync: the file is
        handed to a drag at once and the message thread should not wait for the disk. */
    bool writeWhole (const juce::File& file, const juce::MemoryOutputStream& bytes)
    {
        juce::FileOutputStream stream (file, 0);
        return stream.openedOk() && stream.write (bytes.getData(), bytes.getDataSize()) && stream.getStatus().wasOk();
    }
}

bool QX41AudioProcessor::exportMidiFile()
{
    sequencerPower = false;

    const juce::File target (settingsStore.getTempFolder() + "/QX41.mid");

    // A folder of that name is the user's: it is neither replaced nor offered to a drag.
    if (target.isDirectory())
        return false;

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNoteFor (rateIndex.load(), triplet.load()));
    midiFile.addTrack (patternSequence (arpeggiator, noteMap));

    juce::MemoryOutputStream bytes;

    if (! midiFile.writeTo (bytes, 1))
        return false;

    // The new file takes the old one's place only when it is complete; when anything fails,
    // no file is left, so a drag never carries the previous pattern or a truncated file.
    {
        const juce::TemporaryFile temporary (target);

        if (writeWhole (temporary.getFile(), bytes) && temporary.overwriteTargetFileWithTemporary())
            return true;
    }

    target.deleteFile();
    return false;
}
