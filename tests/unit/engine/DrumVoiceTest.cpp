// One drum's synthesiser and its voices, outside the processor: round robin, voice stealing,
// velocity curves, pitch, pan, envelope and the controllers that silence a drum.
#include "AllocationCounter.h"
#include "ClapEnvelope.h"
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qx41test;
using VeldrimarkMarlith::ClapEnvelope;
using VeldrimarkMarlith::ClapSound;
using VeldrimarkMarlith::ClapVoice;
using VeldrimarkMarlith::fastCos;
using VeldrimarkMarlith::fastSin;

TEST (DrumSynth, SuccessiveHitsCycleThroughTheFifteenVariants)
{
    StandaloneDrum drum;

    // 32 hits make two full rounds and start a third: hit 14 plays V14, hit 15 is back at V0 and
    // hit 31 plays V1.
    for (int hit = 0; hit < 32; ++hit)
    {
        EXPECT_EQ (drum.synth.getRoundRobinIndex(), hit % 15) << "before hit " << hit;
        auto* voice = drum.play (60);
        ASSERT_NE (voice, nullptr) << "hit " << hit;
        EXPECT_EQ (soundNameOf (*voice), "V" + juce::String (hit % 15)) << "hit " << hit;
    }
}

TEST (DrumSynth, EveryNoteOnMovesTheIndexWhetherOrNotItPlaysThisDrum)
{
    // Each synthesiser hears the notes of every drum; those advance its variant too.
    struct Case { int note; const char* plays; };
    // The number in each name is the position in this list: notes 62, 64, 67 and 61 stay silent
    // but use up positions 1, 3, 4 and 7. Nine note-ons leave the index at 9.
    const Case sequence[] {
        { 60, "V0" }, { 62, "" }, { 60, "V2" }, { 64, "" }, { 67, "" }, { 60, "V5" }, { 60, "V6" }, { 61, "" }, { 60, "V8" },
    };

    StandaloneDrum drum;

    for (const auto& step : sequence)
    {
        auto* voice = drum.play (step.note);
        // A note that this drum does not play gives a null voice, which is compared as an empty
        // name.
        EXPECT_EQ (voice != nullptr ? soundNameOf (*voice) : juce::String(), juce::String (step.plays)) << "note " << step.note;
    }

    EXPECT_EQ (drum.synth.getRoundRobinIndex(), 9);

    // The same through the MIDI path of a rendered block.
    StandaloneDrum viaMidi;
    // The two foreign notes take indexes 0 and 1, so the drum's own note gets V2 and leaves 3
    // behind.
    viaMidi.render ({ juce::MidiMessage::noteOn (1, 62, 0.8f), juce::MidiMessage::noteOn (1, 64, 0.8f),
                      juce::MidiMessage::noteOn (1, 60, 0.8f) }, 64);
    ASSERT_EQ (viaMidi.activeVoices().size(), 1u);
    EXPECT_EQ (soundNameOf (*viaMidi.activeVoices().front()), "V2");
    EXPECT_EQ (viaMidi.synth.getRoundRobinIndex(), 3);
}

TEST (DrumSynth, NotesOffAndNoteOnsWithoutVelocityDoNotMoveTheIndex)
{
    StandaloneDrum drum;
    // A note-on with velocity 0 counts as a note-off in MIDI, so just the first of these six
    // messages moves the index.
    drum.render ({ juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::noteOff (1, 60),
                   juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), juce::MidiMessage::controllerEvent (1, 7, 100),
                   juce::MidiMessage::pitchWheel (1, 1000), juce::MidiMessage::programChange (1, 3) }, 64);

    EXPECT_EQ (drum.synth.getRoundRobinIndex(), 1);
}

TEST (DrumSynth, WithoutSoundsANoteOnDoesNothing)
{
    StandaloneDrum empty ({ 1.0f, 1.0f }, 0);
    EXPECT_EQ (empty.play (60), nullptr);
    // Unlike a foreign note, a note-on without sounds leaves the index where it is.
    EXPECT_EQ (empty.synth.getRoundRobinIndex(), 0);
    EXPECT_TRUE (empty.activeVoices().empty());
}

TEST (DrumSynth, ARepeatedNoteStopsTheHitStillSounding)
{
    struct Case { bool oneShot; int earlierState; };

    // Without one-shot a repeated note sends the earlier hit into release; with one-shot the hit
    // stays in decay and merely carries the note-off mark.
    for (auto c : { Case { false, ClapEnvelope::release }, Case { true, ClapEnvelope::decay } })
    {
        StandaloneDrum drum;
        // A decay of 44100 samples lasts far beyond the 96 rendered here, so a voice that vanishes
        // was stopped and did not run out by itself.
        drum.forEachVoice ([&] (ClapVoice& v) { v.oneShot = c.oneShot; v.setDecayLength (44100.0f); });

        auto* first = drum.play (60);
        ASSERT_NE (first, nullptr);
        // Takes the first hit through its attack, so that the state seen after the second hit is a
        // change from decay or the lack of one.
        drum.render ({}, 32);
        ASSERT_EQ (first->envelope.state, ClapEnvelope::decay);

        drum.synth.noteOn (1, 60, 1.0f);
        EXPECT_EQ (first->envelope.state, c.earlierState) << "one-shot " << c.oneShot;
        EXPECT_EQ (first->noteOffPending, 1.0) << "one-shot " << c.oneShot;
        // Both voices count as active at this point because a released voice is not freed until it
        // renders.
        EXPECT_EQ (drum.activeVoices().size(), 2u);

        // Without one-shot the earlier hit is gone after one block; with it, it keeps decaying.
        drum.render ({}, 64);
        EXPECT_EQ (drum.activeVoices().size(), c.oneShot ? 2u : 1u) << "one-shot " << c.oneShot;
    }
}

namespace
{
    /** A drum that answers both with its own choice of voice to steal and with JUCE's. */
    struct StealingDrum : VeldrimarkMarlith::ClapSynth
    {
        juce::SynthesiserVoice* ownChoice (int note) const
        {
            // The qualified name bypasses virtual dispatch. In jucesChoice this is essential: an
            // unqualified call would reach the drum's own override and compare it with itself.
            return ClapSynth::findVoiceToSteal (getSound (0).get(), 1, note);
        }

        juce::SynthesiserVoice* jucesChoice (int note) const
        {
            return juce::Synthesiser::findVoiceToSteal (getSound (0).get(), 1, note);
        }
    };
}

TEST (DrumSynth, StealsTheVoiceJuceWouldStealWithoutTouchingTheHeap)
{
    // Random sequences of notes (the drum's note moved between hits), note-offs and the sustain
    // pedal, with every voice held by a hit that never ends: each note-on must steal.
    juce::Random random (11);
    int stolen = 0, notTheOldest = 0;

    for (int trial = 0; trial < 100; ++trial)
    {
        StandaloneDrumOf<StealingDrum> drum;
        auto& synth = drum.synth;
        // One-shot voices ignore the end of their note, so the random note-offs change the state
        // that the stealing rules look at without freeing a voice.
        drum.forEachVoice ([] (ClapVoice& v) { v.oneShot = true; });

        for (int event = 0; event < 100; ++event)
        {
            // Five notes, 58 to 62, make repeats frequent. Of the six actions one is a note-off,
            // one a pedal change and the other four are note-ons.
            const auto note = 58 + random.nextInt (5);
            const auto action = random.nextInt (6);

            if (action == 0)
            {
                synth.noteOff (1, note, 0.0f, true);
                continue;
            }

            if (action == 1)
            {
                synth.handleSustainPedal (1, random.nextBool());
                continue;
            }

            // The drum plays a single note, so it is moved to the random one first; otherwise most
            // note-ons would start no voice.
            synth.setNoteNumber (note);

            // Until all 16 voices are taken a note-on finds a free one, and there is no choice to
            // compare.
            if (drum.activeVoices().size() < 16)
            {
                synth.noteOn (1, note, 1.0f);
                continue;
            }

            auto* expected = synth.jucesChoice (note);
            // Both choices are asked for before the note-on, which changes the voices they are
            // based on.
            ASSERT_EQ (synth.ownChoice (note), expected) << "trial " << trial << ", event " << event;

            auto* oldest = synth.getVoice (0);

            for (int i = 1; i < synth.getNumVoices(); ++i)
                if (synth.getVoice (i)->wasStartedBefore (*oldest))
                    oldest = synth.getVoice (i);

            notTheOldest += expected != oldest ? 1 : 0;
            ++stolen;

            // Counting starts right before the note-on, which leaves the searches and comparisons
            // above out of the count.
            qx41test::ScopedAllocationCounter heap;
            synth.noteOn (1, note, 1.0f);
            ASSERT_EQ (heap.getCount(), 0) << "trial " << trial << ", event " << event;
            // Confirms that the note went to the predicted voice and that the agreement above was
            // not just between two queries.
            ASSERT_EQ (expected->getCurrentlyPlayingNote(), note);
        }
    }

    // The sequences reach every rule, not only "the oldest voice".
    EXPECT_GT (stolen, 2000);
    // Of 10000 events about 6667 are note-ons, and 1600 of those fill the voices, so around 5000
    // steals are expected and the limits leave ample room for chance.
    EXPECT_GT (notTheOldest, 200);
}

TEST (DrumVoice, VelocityCurvesAndHumanise)
{
    struct Case { bool enabled; int mode; float velocity; float level; };

    // The level is 0.8 times the curve: the velocity itself in mode 0, its cube in mode 1 and its
    // square root in mode 2. Velocity 0.5 in mode 1 gives 0.8 x 0.125 = 0.1. With velocity off it
    // is 0.8 for any hit.
    const Case cases[] {
        { true, 0, 0.5f, 0.4f },
        { true, 1, 0.5f, 0.1f },
        { true, 2, 0.5f, 0.8f * std::sqrt (0.5f) },
        { true, 7, 0.5f, 0.4f },   // modes other than hard and soft play linear
        { true, 0, 1.0f, 0.8f },
        { true, 1, 0.25f, 0.8f / 64.0f },
        { true, 2, 0.25f, 0.4f },
        { false, 0, 0.5f, 0.8f },
        { false, 1, 0.1f, 0.8f },
    };

    for (const auto& c : cases)
    {
        StandaloneDrum drum;
        drum.forEachVoice ([&] (ClapVoice& v) { v.velocityEnabled = c.enabled; v.dynamicMode = c.mode; });

        float lowest = 10.0f, highest = -10.0f;

        // The humanise amount is drawn anew for each hit, so the lowest and highest of 64 hits are
        // tested rather than a single level.
        for (int hit = 0; hit < 64; ++hit)
        {
            auto* voice = drum.play (60, c.velocity);
            ASSERT_NE (voice, nullptr);
            // The voice keeps the velocity as played; curve and humanise go into the level alone.
            EXPECT_EQ (voice->velocity, c.velocity);
            lowest = juce::jmin (lowest, voice->level);
            highest = juce::jmax (highest, voice->level);
        }

        const auto what = ::testing::Message() << "velocity " << (c.enabled ? "on" : "off") << ", mode " << c.mode
                                               << ", velocity " << c.velocity;
        // Humanise adds to the level and does not take away, so the curve value is the lower
        // bound.
        EXPECT_GE (lowest, c.level - 1.0e-6f) << what;
        // At most 0.019 of humanise; a draw a hair below 1 can round to exactly that in float.
        EXPECT_LE (highest, c.level + 0.019f + 1.0e-6f) << what;
        EXPECT_GT (highest - lowest, 0.005f) << "hits are humanised, " << what;
    }
}

TEST (DrumVoice, PlaybackRateFollowsPitchOffsetWithinTheDetune)
{
    // The random detune reaches 0.02 semitones either way, a factor of about 1.00116 in rate.
    const auto detune = std::pow (2.0, 0.02 / 12.0);

    struct Case { float offset; double sourceRate; double outputRate; double ratio; };

    // The ratio is 2^(offset / 12) x source rate / output rate. An octave up from 48000 Hz to
    // 96000 Hz gives 2 x 0.5 = 1.
    const Case cases[] {
        { 0.0f, 44100.0, 44100.0, 1.0 },
        { 12.0f, 44100.0, 44100.0, 2.0 },
        { -12.0f, 44100.0, 44100.0, 0.5 },
        { 7.0f, 44100.0, 44100.0, std::pow (2.0, 7.0 / 12.0) },
        { 0.0f, 44100.0, 48000.0, 44100.0 / 48000.0 },
        { 12.0f, 48000.0, 96000.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        StandaloneDrum drum (std::vector<float> (1000, 0.5f));
        drum.synth.setCurrentPlaybackSampleRate (c.outputRate);
        drum.forEachVoice ([&] (ClapVoice& v) { v.pitchOffset = c.offset; });

        // The recording's rate comes from the sound.
        drum.synth.clearSounds();
        // Fifteen new sounds replace the ones just cleared, so that each variant in the round
        // robin carries this case's source rate. The synthesiser takes ownership of them.
        BufferReader reader (std::vector<float> (1000, 0.5f), c.sourceRate);
        for (int i = 0; i < 15; ++i)
            drum.synth.addSound (new ClapSound ("V" + juce::String (i), reader, {}, 0.0001, 0.0001, 10.0));

        // Several hits are tried because each draws its own detune; the factors beside the bounds
        // allow for rounding alone.
        for (int hit = 0; hit < 20; ++hit)
        {
            auto* voice = drum.play (60);
            ASSERT_NE (voice, nullptr);
            EXPECT_GE (voice->increment, c.ratio / detune * 0.999999) << c.offset << " st, " << c.sourceRate << " to " << c.outputRate;
            EXPECT_LE (voice->increment, c.ratio * detune * 1.000001) << c.offset << " st, " << c.sourceRate << " to " << c.outputRate;
            // 0.0201 is the detune of 0.02 semitones plus a little for float rounding.
            EXPECT_NEAR (voice->pitch, 60.0f + c.offset, 0.0201f);
        }
    }
}

TEST (DrumVoice, PitchIsClampedToTheMidiRange)
{
    struct Case { int note; float offset; float pitch; };

    // The sound answers to the note played, so the rate is 2^((pitch - note) / 12).
    for (auto c : { Case { 5, -12.0f, 1.0f }, Case { 0, -0.5f, 1.0f }, Case { 120, 12.0f, 127.0f }, Case { 127, 0.5f, 127.0f } })
    {
        StandaloneDrum drum;
        // Moves the drum to the note under test, so that this note plays the recording at its own
        // pitch.
        drum.synth.setNoteNumber (c.note);
        drum.forEachVoice ([&] (ClapVoice& v) { v.pitchOffset = c.offset; });

        auto* voice = drum.play (c.note);
        ASSERT_NE (voice, nullptr) << c.note;
        // The limits are 1 and 127: note 5 with -12 would be -7 and becomes 1. Equality is exact
        // because each offset overshoots by more than the detune could bring back.
        EXPECT_EQ (voice->pitch, c.pitch) << "note " << c.note << ", offset " << c.offset;
        // Note 0 with offset -0.5 ends up higher, not lower: its pitch is raised to 1, a rate of
        // 2^(1/12) or about 1.059.
        EXPECT_NEAR (voice->increment, std::pow (2.0, (c.pitch - c.note) / 12.0), 1.0e-6) << "note " << c.note;
    }
}

TEST (DrumVoice, APitchChangeTakesEffectFromTheNextBlock)
{
    StandaloneDrum drum;
    drum.forEachVoice ([] (ClapVoice& v) { v.setDecayLength (44100.0f); });
    auto* voice = drum.play (60);
    ASSERT_NE (voice, nullptr);
    ASSERT_NEAR (voice->increment, 1.0, 0.002);

    voice->pitchOffset = 12.0f;
    // Only files a request; the increment is worked out when the voice next renders, which the two
    // checks around the render show.
    voice->requestRateUpdate();
    EXPECT_NEAR (voice->increment, 1.0, 0.002) << "nothing changes before the voice renders";

    drum.render ({}, 16);
    // The tolerance doubles with the rate, as the detune is a factor: 0.00116 at rate 1 is 0.0023
    // at rate 2.
    EXPECT_NEAR (voice->increment, 2.0, 0.004);
    // -1 stands for no request, so the render has consumed this one and will not apply it again.
    EXPECT_EQ (voice->pendingRateUpdate.load(), -1);
}

TEST (DrumVoice, EqualPowerPanAcrossTheField)
{
    struct Case { float panParameter; float left; float right; };

    // Right is fastSin of the angle and left is fastSin of the angle plus a quarter turn, where
    // the angle is the parameter x pi / 2. In the centre both give 0.71362, and full scale is
    // 0.9966 because fastSin does not quite reach 1.
    const Case cases[] {
        { 0.0f, fastSin (juce::MathConstants<float>::halfPi), 0.0f },
        { 0.5f, 0.71362f, 0.71362f },
        { 1.0f, 0.0f, fastSin (juce::MathConstants<float>::halfPi) },
        { 0.25f, fastSin (juce::MathConstants<float>::pi * 0.125f + juce::MathConstants<float>::halfPi),
          fastSin (juce::MathConstants<float>::pi * 0.125f) },
    };

    for (const auto& c : cases)
    {
        // A steady recording of 1.0 and a steady envelope: the output is level x pan gain.
        StandaloneDrum drum;
        drum.forEachVoice ([&] (ClapVoice& v)
        {
            v.pan.setTarget (2.0f * c.panParameter);
            v.setCurrentPlaybackSampleRate (44100.0);   // the ramps arrive at once
            // With a sustain level of 1 the decay has nowhere to fall, so the envelope does not
            // colour the samples compared.
            v.envelope.setSustainLevel (1.0f);
        });

        drum.synth.noteOn (1, 60, 1.0f);
        auto* voice = drum.activeVoices().front();
        const auto out = drum.render ({}, 256);

        // Steps of 51 look at samples 0, 51 and so on up to 255, which takes in both ends of the
        // block.
        for (int i = 0; i < out.getNumSamples(); i += 51)
        {
            // The expected value uses the voice's actual level because humanise makes it differ
            // from hit to hit.
            EXPECT_NEAR (out.getSample (0, i), c.left * voice->level, 1.0e-5f) << "pan " << c.panParameter << ", sample " << i;
            EXPECT_NEAR (out.getSample (1, i), c.right * voice->level, 1.0e-5f) << "pan " << c.panParameter << ", sample " << i;
        }

        if (c.left == 0.0f)
        {
            // At a hard pan the far side has to be exactly silent, which is stricter than the
            // tolerance in the loop above.
            EXPECT_EQ (peakOf (out, 0), 0.0f) << "pan " << c.panParameter;
        }

        if (c.right == 0.0f)
        {
            EXPECT_EQ (peakOf (out, 1), 0.0f) << "pan " << c.panParameter;
        }
    }
}

TEST (DrumVoice, AOneChannelBufferGetsTheLeftSignal)
{
    for (auto panParameter : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        juce::AudioBuffer<float> outputs[2];

        // The stereo run is stored in outputs[1] and the mono run in outputs[0].
        for (int channels : { 2, 1 })
        {
            std::vector<float> recording (4000);
            for (size_t i = 0; i < recording.size(); ++i)
                recording[i] = std::sin (0.05f * (float) i);

            StandaloneDrum drum (recording);
            drum.forEachVoice ([&] (ClapVoice& v)
            {
                // The same seed gives both runs the same humanise and detune draws; without it the
                // samples could not be equal.
                v.random.setSeed (1234);
                v.pan.setTarget (2.0f * panParameter);
                v.setCurrentPlaybackSampleRate (44100.0);
                v.setDecayLength (2000.0f);
            });

            outputs[channels - 1] = drum.render ({ juce::MidiMessage::noteOn (1, 60, 0.7f) }, 3000, channels);
        }

        // Guards against two silent runs passing as equal. Both channels are added up because at
        // pan 1.0 the left one is silent by design.
        ASSERT_GT (peakOf (outputs[1], 0) + peakOf (outputs[1], 1), 0.01f);

        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (outputs[0].getSample (0, i), outputs[1].getSample (0, i)) << "pan " << panParameter << ", sample " << i;
    }
}

TEST (DrumVoice, ControllersOneTwentyAndOneTwentyThreeStopTheDrumOnTheirChannel)
{
    struct Case { int controller; int channel; bool oneShot; bool stillActive; };

    const Case cases[] {
        { 123, 1, false, false }, { 120, 1, false, false },
        { 123, 2, false, true }, { 120, 3, false, true },
        { 123, 1, true, true },   // one-shot: only marks the note-off, the hit decays on
        { 7, 1, false, true }, { 121, 1, false, true },
    };

    for (const auto& c : cases)
    {
        StandaloneDrum drum;
        drum.forEachVoice ([&] (ClapVoice& v) { v.oneShot = c.oneShot; v.setDecayLength (44100.0f); });
        // The hit starts in a block of its own, so the controller meets a voice that is already
        // sounding.
        drum.render ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }, 64);
        ASSERT_EQ (drum.activeVoices().size(), 1u);

        // The 64 samples of this block also let a released voice run out, which is why the count
        // can be 0 straight afterwards.
        drum.render ({ juce::MidiMessage::controllerEvent (c.channel, c.controller, 0) }, 64);
        EXPECT_EQ (drum.activeVoices().size(), c.stillActive ? 1u : 0u)
            << "controller " << c.controller << " on channel " << c.channel << ", one-shot " << c.oneShot;

        if (c.oneShot)
        {
            EXPECT_EQ (drum.activeVoices().front()->noteOffPending, 1.0);
        }
    }
}

TEST (DrumVoice, PitchWheelChangesNothing)
{
    StandaloneDrum drum;
    drum.forEachVoice ([] (ClapVoice& v) { v.setDecayLength (44100.0f); });
    drum.render ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }, 64);
    auto* voice = drum.activeVoices().front();
    // The increment contains a random detune, so it is compared with its own earlier value and not
    // with 1.
    const auto increment = voice->increment;

    // 16383 and 0 are the two ends of the 14-bit wheel, the largest bends a controller can send.
    drum.render ({ juce::MidiMessage::pitchWheel (1, 16383) }, 64);
    drum.render ({ juce::MidiMessage::pitchWheel (1, 0) }, 64);
    EXPECT_EQ (voice->increment, increment);
    EXPECT_EQ (drum.activeVoices().size(), 1u);
}

TEST (DrumVoice, AHitEndsAtTheEndOfItsRecordingAndItsVoiceIsFreed)
{
    // 300 samples of recording and a decay of 1000 samples: the recording ends first. Without
    // one-shot the hit is released at once; with one-shot it is freed once the decay, stepped
    // once per block from then on, has run down.
    struct Case { bool oneShot; int fewestBlocks, mostBlocks; };

    for (auto c : { Case { false, 1, 1 }, Case { true, 300, 1000 } })
    {
        StandaloneDrum drum (std::vector<float> (300, 1.0f));
        drum.forEachVoice ([&] (ClapVoice& v) { v.oneShot = c.oneShot; v.setDecayLength (1000.0f); });

        // The block is longer than the recording, so the end falls inside it and the rest must be
        // silence.
        const auto out = drum.render ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }, 512);
        auto last = -1;

        // The recording is 1.0 throughout, so the last sample that is not zero marks where
        // playback stopped.
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (out.getSample (0, i) != 0.0f)
                last = i;

        // The detune shifts the end by about a third of a sample over 300, and the remaining
        // allowance covers how the last position is read.
        EXPECT_NEAR (last, 298, 2) << "one-shot " << c.oneShot;
        // The voice is still held at the end of the block in which its recording ran out; freeing
        // it takes at least one more.
        ASSERT_EQ (drum.activeVoices().size(), 1u);

        int blocks = 0;

        // The limit of 5000 turns a voice that is never freed into a failed check instead of an
        // endless loop.
        while (! drum.activeVoices().empty() && blocks < 5000)
        {
            const auto silent = drum.render ({}, 512);
            EXPECT_EQ (peakOf (silent, 0), 0.0f);
            ++blocks;
        }

        // With one-shot, about 300 of the 1000 decay steps pass during the recording, which leaves
        // roughly 700 blocks at one step each. The bounds are set wide around that.
        EXPECT_GE (blocks, c.fewestBlocks) << "one-shot " << c.oneShot;
        EXPECT_LE (blocks, c.mostBlocks) << "one-shot " << c.oneShot;
    }
}

TEST (DrumVoice, AttackTimeControl)
{
    // Attack lengths are worked out at 44100 Hz whatever the output rate.
    struct Case { float x; float samples; };

    // Up to 0.5 the length is 26460 samples x the setting: 0.5 gives 13230, or 0.3 seconds at
    // 44100 Hz. Above that it climbs more steeply, with 116865 samples, or 2.65 seconds, at 0.75.
    for (auto c : { Case { 0.001f, 26.46f }, Case { 0.25f, 6615.0f }, Case { 0.5f, 13230.0f }, Case { 0.75f, 116865.0f } })
    {
        ClapVoice voice;
        // Set before the attack time, so that a length scaled to the output rate would show: 26.46
        // would turn into 57.6.
        voice.setCurrentPlaybackSampleRate (96000.0);
        voice.setAttackTime (c.x);
        EXPECT_NEAR (voice.envelope.attackLength.load(), c.samples, c.samples * 1.0e-5f) << c.x;
    }
}

TEST (DrumEnvelope, StagesReachTheirEndInTheirLength)
{
    struct Case { float attack; float decay; float ratio; };

    for (auto c : { Case { 26.46f, 220.5f, 0.05f }, Case { 100.0f, 4410.0f, 0.05f }, Case { 1.0f, 1000.0f, 0.0001f },
                    Case { 0.0f, 88200.0f, 0.05f } })
    {
        ClapEnvelope env;
        env.setAttackTargetRatio (220.5f);
        env.setAttackLength (c.attack);
        // A sustain level of 0 makes the decay cover the whole way from 1 to 0, so its count is
        // the full length.
        env.setSustainLevel (0.0f);
        env.setDecayReleaseTargetRatio (c.ratio);
        env.setDecayLength (c.decay);
        env.trigger();

        int attackSamples = 0, decaySamples = 0;
        float previous = 0.0f;

        // The limit keeps an envelope that is stuck in its stage from looping forever. The order
        // checks inside allow equal neighbours but no step backwards.
        while (env.state == ClapEnvelope::attack && attackSamples < 1000000)
        {
            const auto v = env.process();
            ASSERT_GE (v, previous);
            previous = v;
            ++attackSamples;
        }

        // The attack has to land on exactly 1, and previous carries that peak over as the starting
        // point for the decay.
        ASSERT_EQ (env.output, 1.0f);

        while (env.state == ClapEnvelope::decay && decaySamples < 1000000)
        {
            const auto v = env.process();
            ASSERT_LE (v, previous);
            previous = v;
            ++decaySamples;
        }

        // Reaching a sustain level of 0 leaves the envelope in sustain, not idle; the output is
        // silent although the stage has not ended.
        EXPECT_EQ (env.state, ClapEnvelope::sustain);
        EXPECT_EQ (env.output, 0.0f);
        // Fractional lengths round up, 26.46 to 27 samples, and an attack of length 0 still takes
        // one sample to reach the top.
        EXPECT_NEAR (attackSamples, juce::jmax (1.0f, std::ceil (c.attack)), 1.0f) << "attack of " << c.attack;
        EXPECT_NEAR (decaySamples, std::ceil (c.decay), 1.0f) << "decay of " << c.decay;
    }
}

TEST (DrumEnvelope, ReleaseOfLengthZeroEndsAfterOneSample)
{
    ClapEnvelope env;
    env.setAttackLength (0.0f);
    env.setAttackTargetRatio (220.5f);
    env.setDecayReleaseTargetRatio (0.05f);
    env.setDecayLength (1000.0f);
    env.setSustainLevel (0.0f);
    env.setReleaseLength (0.0f);
    env.trigger();

    // Ten steps get past the attack and barely into a decay of 1000 samples, so the release starts
    // from a clearly audible value.
    for (int i = 0; i < 10; ++i)
        env.process();

    ASSERT_GT (env.output, 0.5f);
    // The stage is set directly, which tests the release step alone without a voice or a note-off.
    env.state = ClapEnvelope::release;
    EXPECT_EQ (env.process(), 0.0f);
    EXPECT_EQ (env.state, ClapEnvelope::idle);
}

TEST (FastSin, ApproximatesTheSineOverSeveralTurns)
{
    struct Case { float x; float expected; float tolerance; };

    const auto pi = juce::MathConstants<float>::pi;

    // The approximation peaks at 0.9966 instead of 1 and gives 0.71362 instead of 0.70711 at an
    // eighth of a turn. Arguments beyond one turn get a wider tolerance, since floats are coarser
    // there.
    for (auto c : { Case { 0.0f, 0.0f, 0.0f }, Case { pi / 2.0f, 0.99660f, 2.0e-5f }, Case { pi, 0.0f, 1.0e-6f },
                    Case { 3.0f * pi / 2.0f, -0.99660f, 2.0e-5f }, Case { pi / 4.0f, 0.71362f, 2.0e-5f },
                    Case { 3.0f * pi / 4.0f, 0.71362f, 2.0e-5f }, Case { -pi / 2.0f, -0.99660f, 2.0e-5f },
                    Case { 2.0f * pi + pi / 2.0f, 0.99660f, 1.0e-4f }, Case { -4.0f * pi - pi / 4.0f, -0.71362f, 1.0e-4f } })
        EXPECT_NEAR (fastSin (c.x), c.expected, c.tolerance) << c.x;

    // fastCos shares the same error: at 0 it gives the value fastSin has a quarter turn later.
    EXPECT_NEAR (fastCos (0.0f), 0.99660f, 2.0e-5f);
    EXPECT_NEAR (fastCos (pi), -0.99660f, 2.0e-5f);

    // Covers a little over three turns on either side of zero in steps of 0.01, with 0.0121 as the
    // bound on the absolute error.
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
        ASSERT_NEAR (fastSin (x), std::sin (x), 0.0121f) << x;
}
