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
