// The processor's audio callback as the host drives it: every drum sounds in stereo and in
// mono at the usual rates, mono carries the left channel, and pan, mute, bypass, the
// sequencer switch and the all-notes-off controllers do what they say.
#include "EngineFixtures.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace qx41test;
using VeldrimarkMarlith::ClapVoice;

namespace
{
    // The default note of each drum, indexed by drum number.
    constexpr int drumNotes[] { 60, 62, 64, 65, 67 };
    // Parameters lie in groups of five per drum, so the group starts at 5 * drum and the enum
    // value picks the entry in it; drum 3 starts at 15.
    constexpr int panIndex (int drum)    { return 5 * drum + QX41AudioProcessor::drumPan; }
    constexpr int muteIndex (int drum)   { return 5 * drum + QX41AudioProcessor::drumMute; }
    constexpr int pitchIndex (int drum)  { return 5 * drum + QX41AudioProcessor::drumPitch; }

    // Goes through the voices of one drum and counts those that are sounding or still fading, as a
    // voice is active until it has finished.
    int activeVoiceCount (QX41AudioProcessor& p, int drum)
    {
        int count = 0;
        p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([&] (ClapVoice& v) { count += v.isVoiceActive() ? 1 : 0; });
        return count;
    }

    /** What is left in the master chain once a hit has died away lies below this. */
    constexpr float silenceFloor = 1.0e-12f;

    /** Long enough for the longest default hit (the Cymbal's second of decay) to die away. */
    void letRingOut (QX41AudioProcessor& p)   { renderProcessor (p, {}, (int) (p.currentSampleRate * 1.5)); }

    // One way a host may set the processor up. With viaPlayConfig the channel counts are given
    // through setPlayConfigDetails, otherwise the fixture's prepare does the work.
    struct Layout
    {
        double rate;
        int channels;
        bool viaPlayConfig;
    };

    std::string describe (const Layout& l)
    {
        return std::to_string ((int) l.rate) + " Hz, " + (l.channels == 1 ? "mono" : "stereo") + (l.viaPlayConfig ? " (play config)" : "");
    }

    std::unique_ptr<QX41AudioProcessor> makeProcessor (const Layout& l, int blockSize = 512)
    {
        auto p = std::make_unique<QX41AudioProcessor>();

        if (l.viaPlayConfig)
        {
            // The channel counts have to be in place before prepareToPlay, which sets the
            // processor up for them. The 0 stands for no inputs.
            p->setPlayConfigDetails (0, l.channels, l.rate, blockSize);
            p->prepareToPlay (l.rate, blockSize);
        }
        else
        {
            prepare (*p, l.rate, blockSize, l.channels);
        }

        return p;
    }

    // Mono at 48000 Hz appears twice, once for each way of setting up, so a difference between the
    // two paths shows.
    const Layout everyLayout[] {
        { 44100.0, 2, false }, { 48000.0, 2, false }, { 44100.0, 1, false }, { 48000.0, 1, false }, { 48000.0, 1, true },
    };
}

TEST (ProcessorRender, EveryDrumSoundsInEveryLayout)
{
    const ScopedSettingsFiles noSettings;

    for (const auto& layout : everyLayout)
    {
        auto p = makeProcessor (layout);
        // Stops here if the layout was not taken over, since the peaks below are read for as many
        // channels as were asked for.
        ASSERT_EQ (p->getTotalNumOutputChannels(), layout.channels) << describe (layout);

        for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
        {
            const auto out = renderProcessor (*p, notesOn ({ drumNotes[drum] }), 8192);

            for (int ch = 0; ch < layout.channels; ++ch)
            {
                // The lower bound shows that the drum is heard, the upper one that the level has
                // not run away. Both hold for each channel of the layout.
                EXPECT_GT (peakOf (out, ch), 0.02f) << describe (layout) << ", drum " << drum << ", channel " << ch;
                EXPECT_LT (peakOf (out, ch), 4.0f) << describe (layout) << ", drum " << drum << ", channel " << ch;
            }

            // Lets the hit die away before the next drum is played, so that each peak comes from
            // one drum alone. At 44100 Hz this renders 66150 samples.
            letRingOut (*p);
            EXPECT_LT (peakOf (renderProcessor (*p, {}, 1024), 0), silenceFloor) << describe (layout) << ", after drum " << drum;
        }
    }
}

TEST (ProcessorRender, MonoOutputIsTheLeftChannelOfTheStereoRender)
{
    const ScopedSettingsFiles noSettings;

    for (auto rate : { 44100.0, 48000.0 })
    {
        // Index 0 holds the mono processor and index 1 the stereo one, hence channels - 1 below.
        std::unique_ptr<QX41AudioProcessor> processors[2];

        for (int channels : { 1, 2 })
        {
            auto p = std::make_unique<QX41AudioProcessor>();
            // One drum is moved to the left and one to the right, and some reverb is added, so
            // that the two stereo channels carry different signals. The mono processor gets the
            // same settings.
            p->params[panIndex (1)]->setValue (0.2f);
            p->params[panIndex (3)]->setValue (0.9f);
            p->params[QX41AudioProcessor::reverbIndex]->setValue (0.3f);
            prepare (*p, rate, 512, channels);
            // Both processors get the same seed, so that whatever the voices draw at random is the
            // same in both. The exact comparison at the end depends on it.
            seedVoices (*p, 99);
            processors[channels - 1] = std::move (p);
        }

        const auto hits = notesOn ({ 60, 62, 64, 65, 67 });
        // The block of 480 is smaller than the 512 announced in prepare, and 20000 is not a
        // multiple of it: 41 blocks make 19680 samples and leave 320.
        const auto mono = renderProcessor (*processors[0], hits, 20000, 480);
        const auto stereo = renderProcessor (*processors[1], hits, 20000, 480);

        ASSERT_EQ (mono.getNumChannels(), 1);
        ASSERT_EQ (stereo.getNumChannels(), 2);
        ASSERT_GT (peakOf (stereo, 0), 0.02f);
        // Guards the comparison below. If left and right were alike, mono output would match even
        // if it carried the right channel or a mix of both.
        EXPECT_GT (std::abs (stereo.getRMSLevel (0, 0, 20000) - stereo.getRMSLevel (1, 0, 20000)), 1.0e-4f)
            << "the panned drums make the channels differ";

        // Compares for exact equality and stops at the first difference, so one fault does not
        // produce thousands of messages.
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << rate << " Hz, sample " << i;
    }
}

TEST (ProcessorRender, TheFirstHitFollowsPanAndVolume)
{
    // A setting made while a drum is silent - before or after the host prepares us - applies
    // to the next hit from its first sample: a drum panned hard left has nothing on the right
    // and a drum at volume 0 is not heard at all.
    const ScopedSettingsFiles noSettings;

    constexpr int kick = 0;
    // The last two fields say which channel should be heard; with one channel only leftSounds is
    // looked at.
    struct Case { int index; float value; int channels; bool leftSounds; bool rightSounds; };

    // Mono carries the left channel, so a Kick panned hard right is silent there while the same
    // setting in stereo sounds on the right. The Kick is drum 0, so drumVolume needs no group
    // offset to be its volume index.
    const Case cases[] {
        { panIndex (kick), 0.0f, 2, true, false }, { panIndex (kick), 1.0f, 2, false, true },
        { panIndex (kick), 1.0f, 1, false, false }, { panIndex (kick), 0.0f, 1, true, false },
        { panIndex (kick), 0.5f, 2, true, true }, { QX41AudioProcessor::drumVolume, 0.0f, 2, false, false },
    };

    // Silence means exactly 0 here, not merely below the floor. A gain still gliding from its old
    // value to the new one would let a few samples through at the start of the hit and fail this
    // check.
    const auto expectSound = [] (const juce::AudioBuffer<float>& out, int channel, bool sounds, const ::testing::Message& what)
    {
        if (sounds)
        {
            EXPECT_GT (peakOf (out, channel), 0.02f) << what << ", channel " << channel;
        }
        else
        {
            EXPECT_EQ (peakOf (out, channel), 0.0f) << what << ", channel " << channel;
        }
    };

    for (auto rate : { 44100.0, 48000.0 })
    {
        for (bool beforePrepare : { true, false })
        {
            for (const auto& c : cases)
            {
                // A new processor for each case, so that the hit is the first one it plays and no
                // tail of an earlier hit can reach the silent channel.
                auto p = std::make_unique<QX41AudioProcessor>();
                auto& parameter = *p->params[(size_t) c.index];

                if (beforePrepare)
                    parameter.setValue (c.value);

                prepare (*p, rate, 512, c.channels);

                // The second order: the parameter changes after preparing but before a block is
                // rendered, so the new value has to take hold without any audio having passed.
                if (! beforePrepare)
                    parameter.setValue (c.value);

                const auto out = renderProcessor (*p, notesOn ({ drumNotes[kick] }), 8192);
                const auto what = ::testing::Message() << parameter.getName (30) << " " << c.value << " set "
                                                       << (beforePrepare ? "before" : "after") << " preparing at "
                                                       << rate << ", " << c.channels << " channels";

                expectSound (out, 0, c.leftSounds, what);

                if (c.channels == 2)
                    expectSound (out, 1, c.rightSounds, what);
            }
        }
    }
}

TEST (ProcessorRender, MuteSilencesOnlyItsOwnDrum)
{
    const ScopedSettingsFiles noSettings;
    auto p = makePreparedProcessor (44100.0, 512);

    for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
    {
        // The next drum, wrapping round: for drum 4 it is drum 0.
        const auto other = (drum + 1) % QX41AudioProcessor::numDrums;
        p->params[muteIndex (drum)]->setValue (1.0f);

        // The muted drum comes first, while the output is quiet; the other drum's tail would hide
        // the result if the order were reversed.
        EXPECT_LT (peakOf (renderProcessor (*p, notesOn ({ drumNotes[drum] }), 4096), 0), silenceFloor) << "muted drum " << drum;
        EXPECT_GT (peakOf (renderProcessor (*p, notesOn ({ drumNotes[other] }), 4096), 0), 0.02f)
            << "drum " << other << " while drum " << drum << " is muted";
        // Without this pause the other drum's tail could pass for the unmuted drum in the check
        // below.
        letRingOut (*p);

        // The mute must be lifted before the loop goes on, as this drum may serve as the other one
        // later: drum 4 is tested against drum 0.
        p->params[muteIndex (drum)]->setValue (0.0f);
        EXPECT_GT (peakOf (renderProcessor (*p, notesOn ({ drumNotes[drum] }), 4096), 0), 0.02f) << "unmuted drum " << drum;
        letRingOut (*p);
    }
}

TEST (ProcessorRender, BypassSilencesEverything)
{
    const ScopedSettingsFiles noSettings;
    auto p = makePreparedProcessor (48000.0, 256);
    FakePlayHead playHead;
    p->setPlayHead (&playHead);

    auto& bypass = *p->params[QX41AudioProcessor::bypassIndex];
    const auto everyDrum = notesOn ({ 60, 62, 64, 65, 67 });

    bypass.setValue (1.0f);
    EXPECT_TRUE (isDigitalSilence (renderProcessor (*p, everyDrum, 24000, 256))) << "bypassed, notes from the host";

    // The sequencer plays the default rhythm while the host plays.
    playHead.playing = true;

    // 100 blocks of 480 samples make one second at 48000 Hz. The play head does not move by
    // itself, so it is advanced by one block after each render.
    for (int block = 0; block < 100; ++block)
    {
        ASSERT_TRUE (isDigitalSilence (renderProcessor (*p, {}, 480, 480))) << "bypassed, sequencer playing, block " << block;
        playHead.advance (480, 48000.0);
    }

    // Stops the host and renders one block while still bypassed, so that the processor has seen
    // the stop before bypass is lifted. What is heard afterwards then comes from the notes sent by
    // the host.
    playHead.playing = false;
    renderProcessor (*p, {}, 256);

    bypass.setValue (0.0f);
    EXPECT_GT (peakOf (renderProcessor (*p, everyDrum, 4096, 256), 0), 0.02f) << "back from bypass";

    // The play head was declared after the processor and is destroyed before it, so the processor
    // must let go of the pointer first.
    p->setPlayHead (nullptr);
}

TEST (ProcessorRender, NoNotesGiveDigitalSilence)
{
    const ScopedSettingsFiles noSettings;

    // No play head at all and a play head that is stopped are separate cases, and both have to
    // leave the sequencer idle.
    enum class Host { none, stopped, playing };
    struct Case { bool power; Host host; bool sounds; };

    // The sequencer runs only while it is powered and the host plays.
    for (auto c : { Case { false, Host::none, false }, Case { true, Host::none, false }, Case { false, Host::stopped, false },
                    Case { true, Host::stopped, false }, Case { false, Host::playing, false }, Case { true, Host::playing, true } })
    {
        for (int channels : { 1, 2 })
        {
            auto p = makePreparedProcessor (44100.0, 512, channels);
            FakePlayHead playHead;
            playHead.playing = c.host == Host::playing;

            if (c.host != Host::none)
                p->setPlayHead (&playHead);

            p->sequencerPower = c.power;
            // One second of audio without a single incoming note, so what sounds can only come
            // from the sequencer.
            const auto out = renderProcessor (*p, {}, 44100, 512);
            const auto what = ::testing::Message() << "power " << c.power << ", host " << (int) c.host << ", " << channels << " channels";

            if (c.sounds)
                EXPECT_GT (peakOf (out, 0), 0.02f) << what;
            else
                EXPECT_TRUE (isDigitalSilence (out)) << what;

            // The running flag has to agree with what is heard, also when the power is on but the
            // host is not playing.
            EXPECT_EQ (p->sequencerRunning.load(), c.sounds) << what;
            p->setPlayHead (nullptr);
        }
    }
}

TEST (ProcessorRender, NotesForOtherDrumsAdvanceEveryDrumsVariant)
{
    const ScopedSettingsFiles noSettings;
    auto p = makePreparedProcessor (44100.0, 64);

    // Note 62 belongs to drum 1, yet the round-robin index of all the drums has to move from 0 to
    // 1.
    renderProcessor (*p, notesOn ({ 62 }), 64, 64);

    for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
        EXPECT_EQ (p->synths[(size_t) drum]->getRoundRobinIndex(), 1) << drum;

    // The Kick's first own note, but the second note overall, so it starts with the index at 1 and
    // moves it on to 2. The block is only 64 samples long, so the voice is still active when its
    // sound name is read.
    renderProcessor (*p, notesOn ({ 60 }), 64, 64);

    juce::StringArray kickSounds;
    p->synths[0]->forEachVoice<ClapVoice> ([&] (ClapVoice& v)
    {
        if (v.isVoiceActive())
            kickSounds.add (soundNameOf (v));
    });

    // Comparing the whole list also shows that exactly one Kick voice is sounding.
    EXPECT_EQ (kickSounds, juce::StringArray { "Kick1" });

    // Fifteen more Kick notes bring the Kick's index round to where it was.
    for (int hit = 0; hit < 15; ++hit)
        renderProcessor (*p, notesOn ({ 60 }), 64, 64);

    // The index stood at 2 after the first two notes. Fifteen more steps have to lead back to it,
    // so the 17th note leaves 2 and not 17.
    EXPECT_EQ (p->synths[0]->getRoundRobinIndex(), 2);
}

TEST (ProcessorRender, AllNotesOffControllersStopEveryDrum)
{
    const ScopedSettingsFiles noSettings;

    // In the MIDI standard, controller 123 is All Notes Off and 120 is All Sound Off. Here both
    // have the same effect: voices stop when one-shot is off and play on when it is on.
    struct Case { int controller; bool oneShot; bool voicesRemain; };

    for (auto c : { Case { 123, false, false }, Case { 120, false, false }, Case { 123, true, true }, Case { 120, true, true } })
    {
        auto p = makePreparedProcessor (44100.0, 512);
        p->setOneShot (c.oneShot);

        renderProcessor (*p, notesOn ({ 60, 62, 64, 65, 67 }), 512);

        // Without one active voice per drum beforehand, finding none after the controller would
        // prove nothing.
        for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
            ASSERT_EQ (activeVoiceCount (*p, drum), 1) << drum;

        const auto after = renderProcessor (*p, { juce::MidiMessage::controllerEvent (1, c.controller, 0) }, 512);

        for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
            EXPECT_EQ (activeVoiceCount (*p, drum), c.voicesRemain ? 1 : 0)
                << "controller " << c.controller << ", one-shot " << c.oneShot << ", drum " << drum;

        // Applies only where the voices were stopped; in one-shot mode the hits are still ringing
        // out.
        if (! c.voicesRemain)
        {
            EXPECT_LT (peakOf (renderProcessor (*p, {}, 2048), 0), silenceFloor) << "controller " << c.controller;
        }
    }
}

TEST (ProcessorRender, PitchParameterSetsThePlaybackRate)
{
    const ScopedSettingsFiles noSettings;
    // The playback rate may lie up to 0.02 semitones above or below the nominal one, a factor of
    // about 1.00116.
    const auto detune = std::pow (2.0, 0.02 / 12.0);

    for (auto rate : { 44100.0, 48000.0 })
    {
        auto p = makePreparedProcessor (rate, 512);

        struct Case { float pitch; double ratio; };

        // The parameter spans one octave each way around its centre: 0 halves the rate, 0.5 keeps
        // it, 1 doubles it, and 0.75 is half an octave up, or about 1.414.
        for (auto c : { Case { 0.5f, 1.0 }, Case { 1.0f, 2.0 }, Case { 0.0f, 0.5 }, Case { 0.75f, std::pow (2.0, 0.5) } })
        {
            for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
            {
                p->params[pitchIndex (drum)]->setValue (c.pitch);
                auto& synth = *p->synths[(size_t) drum];
                // Channel 0 addresses all channels and false asks for no tail, so the previous hit
                // of this drum is cut. The block rendered next gives its voice time to end before
                // the new note starts.
                synth.allNotesOff (0, false);
                renderProcessor (*p, {}, 512);
                // The note goes straight to the synth and nothing is rendered afterwards, so the
                // increment is read just as the start of the note set it.
                synth.noteOn (1, drumNotes[drum], 1.0f);

                ClapVoice* started = nullptr;
                // Skips a voice that is still active but already has a note-off pending, which
                // leaves the one just started.
                synth.forEachVoice<ClapVoice> ([&] (ClapVoice& v) { if (v.isVoiceActive() && v.noteOffPending == 0.0) started = &v; });
                ASSERT_NE (started, nullptr);

                // The increment is the step through the sound per output sample, based on 44100
                // Hz. At 48000 Hz the centre pitch gives 44100 / 48000 = 0.91875, and an octave up
                // gives 1.8375.
                const auto expected = c.ratio * 44100.0 / rate;
                // The extra millionth on both bounds allows for rounding when the detune lies
                // right at its limit.
                EXPECT_GE (started->increment, expected / detune * 0.999999) << "pitch " << c.pitch << ", drum " << drum << ", " << rate;
                EXPECT_LE (started->increment, expected * detune * 1.000001) << "pitch " << c.pitch << ", drum " << drum << ", " << rate;
            }
        }
    }
}
