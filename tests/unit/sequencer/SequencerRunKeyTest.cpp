// The window's run key while the audio thread renders: the key rewinds the play position that
// the audio thread advances. Built with ThreadSanitizer, any unsynchronised access of the two
// to that position fails the test.
#include "ProcessorFixture.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

#include <chrono>

using qx41test::ProcessorRig;

TEST (SequencerRunKey, PressedWhileTheAudioThreadRendersRewindsThePosition)
{
    constexpr int blockSize = 512;

    // No host transport: the key runs the sequencer on its own clock, and while it is off
    // every block places the stopped sequencer before step 0 again.
    ProcessorRig rig (48000.0, blockSize);
    auto& processor = *rig.processor;
    processor.arpReset = true;

    const auto deadline = qx41test::RenderingThread::Clock::now() + std::chrono::seconds (60);
    bool blocksKeptComing = true;

    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        qx41test::RenderingThread audio ([&] { processor.processBlock (buffer, midi); });

        // Each press waits for blocks to pass, so that presses fall between and inside blocks.
        for (int press = 0; press < 200 && blocksKeptComing; ++press)
        {
            processor.applyRunKey (press % 2 == 0);
            blocksKeptComing = audio.waitForBlocks (2, deadline);
        }
    }

    ASSERT_TRUE (blocksKeptComing) << "the audio thread stopped rendering";

    // With the audio thread gone: the key places the sequencer just before step 0, so one
    // block plays step 0 from its first sample on.
    auto& engine = processor.arpeggiator;
    processor.applyRunKey (true);
    EXPECT_EQ (engine.currentStep.load(), engine.getStepCount() - 1);
    EXPECT_EQ ((double) engine.sampleCounter, (double) engine.samplesPerStep);

    rig.render (blockSize);
    EXPECT_TRUE (processor.sequencerRunning.load());
    EXPECT_EQ (engine.currentStep.load(), 0);
    EXPECT_EQ ((double) engine.sampleCounter, (double) blockSize);
}

// The interleavings that a rendering thread hits only now and then, laid out one after the
// other: a block that read the position before the key rewound it writes its own position
// back at its end, over all or part of the rewind. The next block still starts at step 0.
TEST (SequencerRunKey, ARewindThatABlockWroteOverStartsTheNextBlockAtStepZero)
{
    struct Case { const char* name; bool counterWrittenOver; bool stepWrittenOver; };

    for (const auto& c : { Case { "nothing written over", false, false },
                           Case { "the whole position written over", true, true },
                           Case { "only the counter written over", true, false },
                           Case { "only the step written over", false, true } })
    {
        Arpeggiator engine;
        engine.setTempo (120.0, 0.125, 48000.0);
        engine.setStep (0, 0, true);
        engine.running = true;
        engine.resetPosition();

        juce::MidiBuffer midi;
        const auto stepLength = (int) engine.samplesPerStep.load();
        engine.process (midi, 5 * stepLength + 100);   // playing step 5
        ASSERT_EQ (engine.currentStep.load(), 5) << c.name;

        const auto staleCounter = engine.sampleCounter.load() + 64.0;
        const auto staleStep = engine.currentStep.load();
        engine.rewindFromMessageThread();
        EXPECT_EQ (engine.currentStep.load(), engine.getStepCount() - 1) << c.name << ": the window sees the rewind at once";

        if (c.counterWrittenOver)
            engine.sampleCounter = staleCounter;

        if (c.stepWrittenOver)
            engine.currentStep = staleStep;

        engine.process (midi, 64);
        if (midi.isEmpty())
        {
            ADD_FAILURE() << c.name << ": step 0 did not play";
            continue;
        }

        const auto first = *midi.begin();
        EXPECT_TRUE (first.getMessage().isNoteOn()) << c.name;
        EXPECT_EQ (first.samplePosition, 1) << c.name << ": sample 0 completes the last step, step 0 plays on the next";
        EXPECT_EQ (engine.currentStep.load(), 0) << c.name;

        // Applied once: the next block goes on from there.
        engine.process (midi, 64);
        EXPECT_TRUE (midi.isEmpty()) << c.name << ": step 0 played a second time";
        EXPECT_EQ (engine.currentStep.load(), 0) << c.name;
    }
}
