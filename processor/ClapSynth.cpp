#include "ClapSynth.h"

#include "ClapSound.h"

#include <algorithm>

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

void ClapSynth::setCurrentPlaybackSampleRate (double sampleRate)
{
    juce::Synthesiser::setCurrentPlaybackSampleRate (sampleRate);

    const juce::ScopedLock sl (lock);
    stealOrder.reserve ((size_t) voices.size());
}

juce::SynthesiserVoice* ClapSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                     int midiNoteNumber) const
{
    // Voices added since the last sample rate: JUCE's way, which allocates, rather than none.
    if (stealOrder.capacity() < (size_t) voices.size())
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    // The lowest and highest sounding notes that are not released: stolen only when nothing else is left.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    stealOrder.clear();

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        // Every voice here has started a note, each at its own count, so this order is the
        // one JUCE's sort gives.
        const auto later = std::upper_bound (stealOrder.begin(), stealOrder.end(), voice,
                                             [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b)
                                             { return a->wasStartedBefore (*b); });
        stealOrder.insert (later, voice);

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // When the lowest and highest held notes are one voice, that voice alone is spared.
    if (top == low)
        top = nullptr;

    for (auto* voice : stealOrder)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;

    for (auto* voice : stealOrder)
        if (voice != low && voice != top && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : stealOrder)
        if (voice != low && voice != top && ! voice->isKeyDown())
            return voice;

    for (auto* voice : stealOrder)
        if (voice != low && voice != top)
            return voice;

    return top != nullptr ? top : low;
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
