#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <vector>

namespace VeldrimarkMarlith
{

/** The synthesiser of one drum: every note-on plays the sound at the round-robin index and
    moves the index on, so successive hits cycle through the drum's variants. */
class ClapSynth : public juce::Synthesiser,
                  public juce::ActionBroadcaster
{
public:
    static constexpr int numVariants = 15;

    ClapSynth();

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    /** Also prepares the storage that voice stealing works in, for the voices added so far. */
    void setCurrentPlaybackSampleRate (double sampleRate) override;

    /** Makes every sound of this drum answer to the note. */
    void setNoteNumber (int note);

    /** Calls the function with each voice, looked up under the synthesiser's lock and used
        after releasing it. */
    template <typename VoiceType, typename Function>
    void forEachVoice (Function&& function)
    {
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<VoiceType*> (getVoice (i)))
                function (*voice);
    }

    int getRoundRobinIndex() const noexcept      { return roundRobinIndex; }

protected:
    void handleMidiEvent (const juce::MidiMessage&) override;

    /** JUCE's choice of voice, in JUCE's order: the oldest voice playing the note, then the
        oldest released one, then the oldest without a key down, then the oldest one, sparing
        the lowest and highest held notes as long as it can. JUCE's own empties and refills an
        array on every call, which allocates on the audio thread. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    int roundRobinIndex = 0;   // audio thread, under the synthesiser's lock

    // The voices that may be stolen, oldest first; audio thread, under the synthesiser's lock,
    // its capacity reserved on the message thread.
    mutable std::vector<juce::SynthesiserVoice*> stealOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapSynth)
};

} // namespace VeldrimarkMarlith
