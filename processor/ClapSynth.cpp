#include "ClapSynth.h"

#include "ClapSound.h"

namespace VeldrimarkMarlith
{

ClapSynth::ClapSynth()
{
    // Notes start at their exact sample, not at the next 32-sample sub-block.
    setMinimumRenderingSubdivisionSize (1, true);
}

void ClapSynth::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    const auto n = sounds.size();

    if (n == 0)
        return;

    auto* sound = sounds.getUnchecked (n >= 2 ? juce::jmin (roundRobinIndex, n - 1) : 0).get();

    if (sound->appliesToNote (midiNoteNumber) && sound->appliesToChannel (midiChannel))
    {
        for (int i = voices.size(); --i >= 0;)
        {
            auto* voice = voices.getUnchecked (i);

            if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isPlayingChannel (midiChannel))
                voice->stopNote (1.0f, true);
        }

        startVoice (findFreeVoice (sound, midiChannel, midiNoteNumber, isNoteStealingEnabled()),
                    sound, midiChannel, midiNoteNumber, velocity);
    }

    if (++roundRobinIndex > numVariants - 1)
        roundRobinIndex = 0;
}

void ClapSynth::handleMidiEvent (const juce::MidiMessage& m)
{
    const auto channel = m.getChannel();

    if (m.isNoteOn())
        noteOn (channel, m.getNoteNumber(), m.getFloatVelocity());
    else if (m.isNoteOff())
        noteOff (channel, m.getNoteNumber(), m.getFloatVelocity(), true);
    else if (m.isAllNotesOff() || m.isAllSoundOff())
        allNotesOff (channel, true);
    else if (m.isPitchWheel())
        return;
    else if (m.isAftertouch())
        handleAftertouch (channel, m.getNoteNumber(), m.getAfterTouchValue());
    else if (m.isController())
        handleController (channel, m.getControllerNumber(), m.getControllerValue());
}

void ClapSynth::setNoteNumber (int note)
{
    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<ClapSound*> (getSound (i).get()))
            sound->note.store (note, std::memory_order_relaxed);
}

} // namespace VeldrimarkMarlith
