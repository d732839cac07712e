// Starting and stopping the sequencer by the host transport and by keys, through the
// processor's audio callback, and the random-row re-roll.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using qx41test::ProcessorRig;

namespace
{
    constexpr int samplesPerStep = 12000;   // 1/8 at 120 BPM and 48 kHz
    constexpr int onsetTolerance = 8;       // the samples fade in over their first few values

    // Compares onset lists in order. The size check comes first, as an extra or missing hit would
    // shift every later pair.
    void expectNear (const std::vector<int>& actual, const std::vector<int>& expected, const std::string& what)
    {
        ASSERT_EQ (actual.size(), expected.size()) << what;

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], onsetTolerance) << what << ", hit " << i;
    }

    // The onsets of a pattern on even steps: first = 0 and count = 4 give 0, 24,000, 48,000 and
    // 72,000.
    std::vector<int> everyOtherStep (int first, int count)
    {
        std::vector<int> positions;

        for (int i = 0; i < count; ++i)
            positions.push_back (first + 2 * i * samplesPerStep);

        return positions;
    }
}

TEST (SequencerTransport, PlaysTheDefaultKickPatternInTimeForHostBlocksOfAnySize)
{
    // The default rhythm has the Kick on every even step. Blocks longer than the prepared size
    // are rendered in chunks.
    for (auto hostBlock : { 64, 512, 700, 8192 })
    {
        // Prepared for 512 samples, so host blocks of 700 and 8,192 exceed the prepared size while
        // 64 and 512 do not.
        ProcessorRig rig (48000.0, 512);
        rig.isolateKick();
        rig.playHead.playing = true;
        // Eight steps are 96,000 samples and hold the hits of steps 0, 2, 4 and 6; step 8 would
        // begin just after the end.
        rig.renderFor (8 * samplesPerStep, hostBlock);

        expectNear (rig.onsets(), everyOtherStep (0, 4), "host blocks of " + std::to_string (hostBlock));
    }
}

TEST (SequencerTransport, StopsInTheBlockWhereTheHostStops)
{
    ProcessorRig rig;
    rig.isolateKick();
    rig.playHead.playing = true;
    rig.renderFor (3 * samplesPerStep, 512);

    // The host stops at sample 36,000, inside the silent step 3. Had the sequencer gone on, the
    // next Kick would be at 48,000, well within the six steps rendered after the stop.
    rig.playHead.playing = false;
    rig.renderFor (6 * samplesPerStep, 512);

    expectNear (rig.onsets(), everyOtherStep (0, 2), "after the host stopped");
    EXPECT_FALSE (rig.processor->sequencerRunning.load());
}

TEST (SequencerTransport, StartsWhereTheHostStarts)
{
    ProcessorRig rig;
    rig.isolateKick();
    rig.playHead.ppq = 1.0;   // step 2: a Kick step
    rig.playHead.playing = true;
    rig.renderFor (4 * samplesPerStep, 512);

    // Onsets count from the start of the render, not from the song start: step 2 sounds at 0 and
    // step 4 at 24,000.
    expectNear (rig.onsets(), everyOtherStep (0, 2), "started at quarter 1");
}

TEST (SequencerTransport, KeysStartAndStopTheSequencerOnItsOwnClock)
{
    struct Case
    {
        const char* name;
        int startNote, stopNote;
        bool detectNoteOff;
        bool sendStop, sendStartNoteOff;
        size_t expectedHits;
    };

    // A run without a stop lasts about seven steps and hits on steps 0, 2, 4 and 6. Stops arrive
    // during step 1, so one hit remains. With one key for both roles the sequencer does not play
    // at all.
    const Case cases[] {
        { "start, no stop", 72, 74, false, false, false, 4 },
        { "start then stop key", 72, 74, false, true, false, 1 },
        { "note-off ignored", 72, 74, false, false, true, 4 },
        { "note-off stops", 72, 74, true, false, true, 1 },
        { "start key equals stop key", 72, 72, false, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case, so neither onsets nor a running sequencer carry over. The play
        // head is never set to playing; the keys alone drive the start.
        ProcessorRig rig;
        rig.isolateKick();
        auto& p = *rig.processor;
        p.startWithKey = true;
        p.detectNoteOff = c.detectNoteOff;
        p.sequencerStartNote = c.startNote;
        p.sequencerStopNote = c.stopNote;

        rig.render (512, qx41test::noteOn (c.startNote));
        // One step passes before any stop is sent, which puts the stop after the Kick of step 0
        // and before that of step 2.
        rig.renderFor (samplesPerStep, 512);

        if (c.sendStop)
            rig.render (512, qx41test::noteOn (c.stopNote));

        if (c.sendStartNoteOff)
            rig.render (512, qx41test::noteOff (c.startNote));

        rig.renderFor (6 * samplesPerStep, 512);

        EXPECT_EQ (rig.onsets().size(), c.expectedHits) << c.name;

        // front() on an empty list is undefined, so the case that expects silence skips this
        // check.
        if (c.expectedHits > 0)
        {
            EXPECT_NEAR (rig.onsets().front(), 1, onsetTolerance) << c.name << ": the cycle starts at step 0";
        }
    }
}

TEST (SequencerTransport, HostNotesAreNotHeardWhileTheSequencerRuns)
{
    ProcessorRig rig;
    auto& p = *rig.processor;

    // With the whole grid off, an onset could come from nothing but the host's note.
    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        for (int step = 0; step < Arpeggiator::maxSteps; ++step)
            p.arpeggiator.setStep (row, step, false);

    rig.playHead.playing = true;
    rig.render (512, qx41test::noteOn (62));
    rig.renderFor (4096, 512);
    EXPECT_TRUE (rig.onsets().empty());

    // One block without notes lets the processor see the stopped transport before the key comes.
    // The same note is then heard, which shows that the silence above was due to the running
    // sequencer.
    rig.playHead.playing = false;
    rig.render (512);
    rig.render (512, qx41test::noteOn (62, 100));
    rig.renderFor (4096, 512);
    ASSERT_EQ (rig.onsets().size(), 1u);
}

TEST (SequencerTransport, PowerOffSilencesTheSequencer)
{
    ProcessorRig rig;
    rig.processor->sequencerPower = false;
    rig.playHead.playing = true;
    rig.renderFor (4 * samplesPerStep, 512);

    EXPECT_TRUE (rig.onsets().empty());
    // An exact zero is stricter than an empty onset list, which could miss a very quiet signal.
    EXPECT_EQ (rig.output.getMagnitude (0, rig.output.getNumSamples()), 0.0f);
}

TEST (SequencerRandomRows, RerollSetsAQuarterOfTheStepsAndKeepsStepsBeyondTheCount)
{
    Arpeggiator engine;
    // A fixed seed makes the rolls, and so the counted share, the same on every run.
    engine.setFixedSeed (1234);
    engine.stepCount = 16;
    engine.randomRow[2] = true;

    // Sets steps 18, 21, 24, 27 and 30 as a mark that a re-roll reaching past the count would
    // destroy.
    for (int step = 16; step < Arpeggiator::maxSteps; ++step)
        engine.setStep (2, step, step % 3 == 0);

    engine.setStep (0, 5, true);
    engine.setTempo (300.0, 0.03125, 44100.0);
    engine.running = true;
    engine.resetPosition();

    int set = 0, trials = 0;
    juce::MidiBuffer midi;

    for (int cycle = 0; cycle < 400; ++cycle)
    {
        // A step is 1,102.5 samples here, so each call plays 17,640 samples, one full cycle, and
        // the grid is read once per cycle.
        engine.process (midi, (int) std::ceil (engine.samplesPerStep * 16));

        for (int step = 0; step < 16; ++step)
        {
            set += engine.getStep (2, step) ? 1 : 0;
            ++trials;
        }

        for (int step = 16; step < Arpeggiator::maxSteps; ++step)
            ASSERT_EQ (engine.getStep (2, step), step % 3 == 0) << "step " << step << " beyond the count";

        ASSERT_TRUE (engine.getStep (0, 5)) << "rows without the flag keep their steps";
    }

    // 400 cycles of 16 steps are 6,400 trials. For independent rolls the standard deviation is
    // about 0.0054, so 0.02 leaves room for chance but not for a share of, say, 0.3.
    EXPECT_NEAR ((double) set / trials, 0.25, 0.02);
}

TEST (SequencerRandomRows, AReRollRaisesTheGridFlagAndPostsNoMessage)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
        int count = 0;
    };

    for (auto anyRandom : { false, true })
    {
        ProcessorRig rig;
        auto& p = *rig.processor;
        Counter fromProcessor, fromEngine;
        p.addChangeListener (&fromProcessor);
        p.arpeggiator.addChangeListener (&fromEngine);
        p.arpeggiator.randomRow[4] = anyRandom;
        p.arpeggiator.gridChanged = false;

        rig.playHead.playing = true;
        // 33 steps run past the end of a cycle of 32, so the point where a random row is rolled
        // again is reached.
        rig.renderFor (33 * samplesPerStep, 4096);
        // Change messages are delivered by the message loop. Without running it the counters would
        // read 0 even if something had been posted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        // The window learns of the new grid from the flag; the audio thread posted nothing.
        EXPECT_EQ (p.arpeggiator.gridChanged.load(), anyRandom);
        EXPECT_EQ (fromProcessor.count, 0);
        EXPECT_EQ (fromEngine.count, 0);

        // A state applied on the message thread still announces itself.
        juce::MemoryBlock state;
        p.getStateInformation (state);
        p.arpeggiator.gridChanged = false;
        p.setStateInformation (state.getData(), (int) state.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_TRUE (p.arpeggiator.gridChanged.load());
        // This also proves that the counter works, so the zeros above mean that nothing was sent.
        EXPECT_EQ (fromProcessor.count, 1);

        // The counters are declared after the rig and destroyed before it, so they have to be
        // unregistered while both still exist.
        p.arpeggiator.removeChangeListener (&fromEngine);
        p.removeChangeListener (&fromProcessor);
    }
}

TEST (SequencerTransport, HostLoopBackToZeroRestartsTheCycle)
{
    ProcessorRig rig;
    rig.isolateKick();
    rig.playHead.ppq = 2.5;   // step 5: no Kick
    rig.playHead.playing = true;
    // 6,000 samples are exactly 12 blocks of 500, so the jump falls on a block start. Without it
    // the next Kick would be step 6 at sample 12,000 instead of step 0 at 6,000.
    rig.renderFor (samplesPerStep / 2, 500);   // inside step 5, then the host jumps to 0

    rig.playHead.ppq = 0.0;
    rig.renderFor (samplesPerStep, 500);

    expectNear (rig.onsets(), { samplesPerStep / 2 }, "loop back to 0");
}

TEST (SequencerTransport, AHostLoopWrappingInsideABlockPlaysTheLoopStartOnTheWrapSample)
{
    // The transport loops over the first 4 quarters (96,000 samples) in 512-sample blocks,
    // which do not divide the loop: the wrap falls at sample 256 of a block. Kick on steps 0
    // and 6 only, so a late step 0 or a step 8 beyond the loop end would show.
    ProcessorRig rig;
    rig.isolateKick();

    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        rig.processor->arpeggiator.setStep (0, step, step == 0 || step == 6);

    rig.playHead.loop = juce::AudioPlayHead::LoopPoints { 0.0, 4.0 };
    rig.playHead.playing = true;
    rig.renderFor (3 * 96000, 512);

    // Step 6 is 72,000 samples into each pass. A step 0 held back to the next block would sound at
    // 96,256, far outside the tolerance.
    expectNear (rig.onsets(), { 0, 72000, 96000, 168000, 192000, 264000 }, "looping over 4 quarters");
}
