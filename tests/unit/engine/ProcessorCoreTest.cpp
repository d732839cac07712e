// A new processor: what it answers the host, how it starts out, and its parameter list.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace qx41test;
using VeldrimarkMarlith::ClapVoice;

namespace
{
    /** One processor, never prepared, for the checks that only read. Created with no
        settings files present, so it shows the built-in defaults. */
    class NewProcessor : public ::testing::Test
    {
    protected:
        // GoogleTest runs this once before the first test of the suite, so the tests share a
        // single processor. A test that changes something on it has to put it back before it ends,
        // or later tests no longer see the built-in defaults.
        static void SetUpTestSuite()
        {
            // Has to be declared before the processor is made, so that it is in force while the
            // constructor runs. It ends with this function, whereas the processor lives on until
            // the suite is torn down.
            const ScopedSettingsFiles noSettings;
            processor = std::make_unique<QX41AudioProcessor>();
        }

        // Releases the processor while the test program is still running. Left to the static
        // pointer, its destructor would run only after main had returned.
        static void TearDownTestSuite()   { processor.reset(); }

        static std::unique_ptr<QX41AudioProcessor> processor;
    };

    // The static member is only declared in the class, so it needs this definition. It stays null
    // until SetUpTestSuite has run.
    std::unique_ptr<QX41AudioProcessor> NewProcessor::processor;

    // Builds a layout with one bus per channel set, in the order given, so the first set in a list
    // becomes the main bus. An empty list gives no bus at all, which is not the same as a list
    // holding a disabled set: that one has a bus with no channels.
    juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<juce::AudioChannelSet> inputs,
                                                std::initializer_list<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;

        for (auto& set : inputs)
            layout.inputBuses.add (set);

        for (auto& set : outputs)
            layout.outputBuses.add (set);

        return layout;
    }

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();
}

TEST_F (NewProcessor, AnswersTheHostQueriesOfTheFramework)
{
    auto& p = *processor;

    EXPECT_EQ (p.getName(), "QX-41");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Init");

    // Both calls ask for something the processor does not offer: program 3 where there is one
    // program, and a new name for a fixed one. The checks after them expect the same answers as
    // before, so neither call may leave a trace on the shared processor.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Init");

    // An instrument has no input bus at all, not just an empty one: the bus count for inputs
    // (true) is 0, while the one output bus (false) carries two channels.
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getBusCount (false), 1);
}

TEST_F (NewProcessor, StartsWithTheBaseStateOfAnUnpreparedProcessor)
{
    auto& p = *processor;

    // These are the values in place before a host has called prepareToPlay, so code that reads
    // them early finds a usable rate and block size instead of zero.
    EXPECT_EQ (p.currentSampleRate, 44100.0);
    EXPECT_EQ (p.currentBlockSize, 256);
    EXPECT_FALSE (p.bypass.load());
    EXPECT_EQ (p.windowScale, 1.0);
    EXPECT_EQ (p.brightness, 0.0f);
    EXPECT_EQ (p.contrast, 0.0f);
    EXPECT_TRUE (p.lockedParameters.isEmpty());
    EXPECT_TRUE (p.parameterLockText.isEmpty());
    EXPECT_EQ (p.guiRefreshPeriod, 38);
    EXPECT_FALSE (p.leftHandedMouse);
    EXPECT_FALSE (p.guiAcceleration);
    EXPECT_EQ (p.currentPreset.length(), 4);
}

// Setting the same value twice must not toggle the switch. Starting from off, the second step sets
// true again and still expects true, where a toggle would give false. The sequence ends on false,
// which leaves the shared processor as it was found.
TEST_F (NewProcessor, BypassSwitchFollowsSetBypass)
{
    auto& p = *processor;

    // The first element spells out std::pair so that the element type of the list can be deduced;
    // the others then convert to it.
    for (auto [value, expected] : { std::pair { true, true }, { true, true }, { false, false }, { true, true }, { false, false } })
    {
        p.setBypass (value);
        EXPECT_EQ (p.bypass.load(), expected);
    }
}

TEST_F (NewProcessor, AcceptsOnlyAnInstrumentLayoutWithOneOrTwoOutputs)
{
    // The field product holds the answer expected from the processor itself, framework the one
    // expected from its base class for the same layout.
    struct Case { const char* what; juce::AudioProcessor::BusesLayout layout; bool product; bool framework; };

    // The two rules overlap nowhere in this table: a layout accepted by one is refused by the
    // other, or both refuse it. Mono in and stereo out, for example, passes the framework rule and
    // fails the product's. The last row shows that a disabled input bus counts as no input.
    const Case cases[] {
        { "no input, mono out", layoutOf ({}, { mono }), true, false },
        { "no input, stereo out", layoutOf ({}, { stereo }), true, false },
        { "no input, 5.1 out", layoutOf ({}, { surround }), false, false },
        { "no buses", layoutOf ({}, {}), false, false },
        { "mono in, mono out", layoutOf ({ mono }, { mono }), false, true },
        { "mono in, stereo out", layoutOf ({ mono }, { stereo }), false, true },
        { "mono in, 5.1 out", layoutOf ({ mono }, { surround }), false, false },
        { "stereo in, stereo out", layoutOf ({ stereo }, { stereo }), false, true },
        { "stereo in, mono out", layoutOf ({ stereo }, { mono }), false, false },
        { "stereo in, no output", layoutOf ({ stereo }, {}), false, false },
        { "5.1 in, stereo out", layoutOf ({ surround }, { stereo }), false, false },
        { "disabled input, stereo out", layoutOf ({ juce::AudioChannelSet::disabled() }, { stereo }), true, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (processor->isBusesLayoutSupported (c.layout), c.product) << c.what;
        // Naming the base class turns off virtual dispatch, so this reaches the framework's own
        // rule and not the override checked above.
        EXPECT_EQ (processor->MarlithProcessor::isBusesLayoutSupported (c.layout), c.framework) << "framework rule, " << c.what;
    }
}

// The id depends on the output layout alone. Stereo keeps the base code, mono adds 1 and the other
// layouts tried here add 2, so native mono is 0x6a636162, or 'jcab'. Hosts use these ids to
// recognise a plug-in, so a changed value would look like a different one.
TEST_F (NewProcessor, AaxPluginIdsByOutputLayout)
{
    const auto native = (juce::int32) 0x6a636161;   // 'jcaa'
    const auto audioSuite = (juce::int32) 0x6a796161;   // 'jyaa'

    struct Case { juce::AudioChannelSet output; juce::int32 offset; };

    for (const auto& c : { Case { mono, 1 }, Case { stereo, 0 }, Case { surround, 2 },
                           Case { juce::AudioChannelSet::quadraphonic(), 2 }, Case { juce::AudioChannelSet::disabled(), 2 } })
    {
        // The input set varies while the expected id stays the same, which proves that the input
        // plays no part in it.
        for (const auto& input : { juce::AudioChannelSet::disabled(), mono, stereo })
        {
            EXPECT_EQ (processor->getPluginIDForMainBusConfig (input, c.output, false), native + c.offset)
                << c.output.getDescription();
            EXPECT_EQ (processor->getPluginIDForMainBusConfig (input, c.output, true), audioSuite + c.offset)
                << c.output.getDescription();
        }
    }
}

TEST_F (NewProcessor, HasThePlayModesAndSequencerDefaults)
{
    auto& p = *processor;

    EXPECT_TRUE (p.filterOn.load());
    EXPECT_EQ (p.tempo, 120.0);
    EXPECT_TRUE (p.sequencerPower.load());
    EXPECT_FALSE (p.sequencerRunning.load());
    EXPECT_FALSE (p.hostIndependent.load());
    EXPECT_FALSE (p.startedByKey.load());
    EXPECT_EQ (p.rateIndex.load(), 3);
    EXPECT_EQ (p.stepFactor, 0.125);
    EXPECT_FALSE (p.triplet.load());
    // The step count is held by the processor and by its arpeggiator, and the two have to start
    // out equal.
    EXPECT_EQ (p.stepCount.load(), 32);
    EXPECT_EQ (p.arpeggiator.getStepCount(), 32);
    EXPECT_FALSE (p.arpeggiator.gridChanged.load());
    EXPECT_EQ (p.sequencerStartNote.load(), 72);
    EXPECT_EQ (p.sequencerStopNote.load(), 74);
    EXPECT_FALSE (p.startWithKey.load());
    EXPECT_FALSE (p.detectNoteOff.load());
    EXPECT_TRUE (p.arpReset.load());
    EXPECT_TRUE (p.velocityEnabled.load());
    EXPECT_EQ (p.dynamicMode.load(), 0);
    EXPECT_TRUE (p.oneShot.load());
    EXPECT_EQ (p.voicesPerSynth, 16);

    // Listed in drum order: Kick, Snare, Hi Hat 1, Hi Hat 2, Cymbal. The same notes are stored in
    // the processor's map and in the arpeggiator, and the loop checks both copies, so a default
    // changed in one place alone is noticed.
    const int notes[] { 60, 62, 64, 65, 67 };

    for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
    {
        EXPECT_FALSE (p.mute[(size_t) d].load()) << d;
        EXPECT_EQ (p.noteMap[(size_t) d].load(), notes[d]) << d;
        EXPECT_EQ (p.arpeggiator.notes[(size_t) d].load(), notes[d]) << d;
    }
}

TEST_F (NewProcessor, GridHoldsTheDefaultRhythmInBothHalves)
{
    // One set per row, holding the steps that are on in the first 16. The check wraps the step
    // with % 16, so step 20 looks up 4, which is on for the Snare, and step 27 looks up 11, which
    // is on for Hi Hat 1. An empty set means that the row stays off throughout.
    const std::set<int> pattern[] {
        { 0, 2, 4, 6, 8, 10, 12, 14 },   // Kick
        { 4, 12 },                       // Snare
        { 0, 8, 11 },                    // Hi Hat 1
        {},                              // Hi Hat 2
        { 0, 3, 6, 10, 12 },             // Cymbal
    };

    for (int row = 0; row < Arpeggiator::numRows; ++row)
        for (int step = 0; step < Arpeggiator::maxSteps; ++step)
            EXPECT_EQ (processor->arpeggiator.getStep (row, step), pattern[row].count (step % 16) == 1)
                << "row " << row << ", step " << step;
}

TEST_F (NewProcessor, EveryDrumHasSixteenVoicesSetUpForTheHostRate)
{
    for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
    {
        auto& synth = *processor->synths[(size_t) d];
        // Stops the test on a wrong voice count, since the loop below relies on it to cover all
        // sixteen.
        ASSERT_EQ (synth.getNumVoices(), 16) << d;
        EXPECT_EQ (synth.getSampleRate(), 44100.0) << d;

        for (int i = 0; i < synth.getNumVoices(); ++i)
        {
            // getVoice returns the framework's base type, so the cast both proves the voice's real
            // type and gives access to its fields. The assertion after it keeps a failed cast from
            // being dereferenced.
            auto* voice = dynamic_cast<ClapVoice*> (synth.getVoice (i));
            ASSERT_NE (voice, nullptr) << d;
            EXPECT_EQ (voice->envelope.decayReleaseRatio.load(), 0.05f) << d;
            EXPECT_EQ (voice->envelope.sustainLevel.load(), 0.0f) << d;
            // The voice already knows the output rate although nothing has prepared the processor,
            // so the constructor must have passed it on.
            EXPECT_EQ (voice->outputRate, 44100.0) << d;
            EXPECT_EQ (voice->volume.getTarget(), 1.0f) << d;
            EXPECT_EQ (voice->pan.getTarget(), 1.0f) << d;
            EXPECT_EQ (voice->pitchOffset.load(), 0.0f) << d;
            EXPECT_TRUE (voice->velocityEnabled.load()) << d;
            EXPECT_TRUE (voice->oneShot.load()) << d;
            EXPECT_EQ (voice->dynamicMode.load(), 0) << d;
            EXPECT_FALSE (voice->isVoiceActive()) << d;
        }
    }
}

TEST_F (NewProcessor, ParametersHaveTheirNamesIdsAndDefaults)
{
    struct Entry { const char* name; float def; };
    // The position in this table is the parameter index. Each drum takes five entries, so Hi Hat 1
    // Pan is 2 * 5 + 1 = 11 and Cymbal Mute is 4 * 5 + 4 = 24; the master section follows from 25
    // and ends with Bypass at 31. Defaults are in the host's normalised range of 0 to 1.
    const Entry table[] {
        { "Kick Volume", 1.0f }, { "Kick Pan", 0.5f }, { "Kick Pitch", 0.5f }, { "Kick Decay", 0.5f }, { "Kick Mute", 0.0f },
        { "Snare Volume", 1.0f }, { "Snare Pan", 0.5f }, { "Snare Pitch", 0.5f }, { "Snare Decay", 0.5f }, { "Snare Mute", 0.0f },
        { "Hi Hat 1 Volume", 1.0f }, { "Hi Hat 1 Pan", 0.5f }, { "Hi Hat 1 Pitch", 0.5f }, { "Hi Hat 1 Decay", 0.5f }, { "Hi Hat 1 Mute", 0.0f },
        { "Hi Hat 2 Volume", 1.0f }, { "Hi Hat 2 Pan", 0.5f }, { "Hi Hat 2 Pitch", 0.5f }, { "Hi Hat 2 Decay", 0.5f }, { "Hi Hat 2 Mute", 0.0f },
        { "Cymbal Volume", 1.0f }, { "Cymbal Pan", 0.5f }, { "Cymbal Pitch", 0.5f }, { "Cymbal Decay", 0.5f }, { "Cymbal Mute", 0.0f },
        { "Filter Cutoff", 1.0f }, { "Filter Resonance", 0.0f }, { "Drive", 0.0f }, { "Reverb", 0.0f },
        { "Compressor", 0.0f }, { "Master Gain", 0.71f }, { "Bypass", 0.0f },
    };

    const auto& list = processor->getParameters();
    ASSERT_EQ (list.size(), 32);

    for (int i = 0; i < 32; ++i)
    {
        auto* p = processor->params[(size_t) i];
        ASSERT_NE (p, nullptr) << i;
        EXPECT_EQ (list[i], p) << "the host list and the typed pointers agree, " << i;
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getName (100), table[i].name) << i;
        // The id is the index written as text, so index 11 has the id "11". Inserting or moving a
        // parameter would therefore change the ids of those behind it, and saved sessions refer to
        // parameters by id.
        EXPECT_EQ (p->getParameterID(), juce::String (i)) << i;
        EXPECT_EQ (p->getVersionHint(), 1) << i;
        EXPECT_EQ (p->getDefaultValue(), table[i].def) << i;
        EXPECT_EQ (p->getValue(), table[i].def) << table[i].name << " starts at its default";
        // The largest 32-bit integer is how JUCE reports a parameter without steps. It is expected
        // for the Mute and Bypass entries too, so a host sees those as continuous, as the
        // isDiscrete check confirms.
        EXPECT_EQ (p->getNumSteps(), 2147483647) << table[i].name;
        EXPECT_FALSE (p->isDiscrete()) << i;
        EXPECT_TRUE (p->isAutomatable()) << i;
        EXPECT_FALSE (p->isMetaParameter()) << i;
        EXPECT_EQ (p->getLabel(), juce::String()) << i;
    }

    EXPECT_EQ (processor->getBypassParameter(), processor->params[31]);
}

TEST_F (NewProcessor, DefaultsHaveReachedTheSoundEngine)
{
    auto& p = *processor;
    // Decay time per drum with the Decay parameter at its default of 0.5. The envelope counts in
    // samples, so 0.1 s becomes 4410 at 44100 Hz and the Cymbal's 1.0 s becomes 44100. The same
    // parameter value thus means a different time for different drums.
    const float decaySeconds[] { 0.1f, 0.1f, 0.5f, 0.5f, 1.0f };

    for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
        p.synths[(size_t) d]->forEachVoice<ClapVoice> ([&] (ClapVoice& voice)
        {
            EXPECT_NEAR (voice.envelope.decayLength.load(), decaySeconds[d] * 44100.0f, 0.01f) << d;
        });

    // The Master Gain default of 0.71 lands on a gain of 1, so an untouched processor neither
    // raises nor lowers the level. Targets are read here because no audio has been rendered.
    EXPECT_FLOAT_EQ (p.masterGain.getTarget(), 1.0f);
    EXPECT_EQ (p.reverbLevel.getTarget(), 0.0f);
    EXPECT_NEAR (p.masterFilter.getCutoffTarget(), 20000.0f, 1.0f);
    EXPECT_EQ (p.masterFilter.getResonanceTarget(), 0.0f);
    EXPECT_EQ (p.masterDrive.getAmountTarget(), 0.0f);
    EXPECT_FLOAT_EQ ((float) p.masterCompressor.getThresholdDb(), -1.0f);
    EXPECT_FLOAT_EQ (p.masterCompressor.getMakeUpGain(), 1.0f);
    EXPECT_DOUBLE_EQ (p.masterCompressor.getRatioFactor(), 0.1);
    EXPECT_DOUBLE_EQ (p.masterCompressor.getAttackMs(), 0.1);
    EXPECT_DOUBLE_EQ (p.masterCompressor.getReleaseMs(), 0.1);
    EXPECT_FALSE (p.bypass.load());
}

TEST_F (NewProcessor, ChangeMessagesComeOnlyFromItsOwnSequencer)
{
    // Counts the messages that the processor passes on to its own listeners.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    auto& p = *processor;
    p.addChangeListener (&counter);

    // A sender that the processor does not own: its message must neither be forwarded nor mark the
    // grid as changed.
    juce::ChangeBroadcaster stranger;
    p.changeListenerCallback (&stranger);
    // Change messages are delivered later on the message thread. Dispatching them by hand delivers
    // what is pending at once, so the count can be read without a running message loop; without
    // it, a count of 0 would prove nothing.
    p.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 0);
    EXPECT_FALSE (p.arpeggiator.gridChanged.load());

    p.changeListenerCallback (&p.arpeggiator);
    p.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    EXPECT_TRUE (p.arpeggiator.gridChanged.load());

    // The counter is a local object and the processor outlives it, so it has to be taken off the
    // list before the test returns.
    p.removeChangeListener (&counter);
    // Clears the flag set by the second message, because another test of this suite expects it to
    // be false on the shared processor.
    p.arpeggiator.gridChanged = false;
}
