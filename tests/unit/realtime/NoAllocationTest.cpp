// The audio callback never allocates: not in the first block, not with every drum and every
// effect working, not for host blocks longer than the prepared size, not in mono.
#include "AllocationCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

TEST (AudioThread, ProcessBlockNeverAllocates)
{
    {
        // The counter itself must see allocations, or the test below proves nothing.
        qx41test::ScopedAllocationCounter counter;
        auto probe = std::make_unique<std::vector<int>> (10);
        ASSERT_GE (counter.getCount(), 2);
    }

    struct Case { int channels; int preparedBlock; int hostBlock; };
    const Case cases[] { { 2, 512, 512 }, { 2, 64, 64 }, { 2, 512, 4096 }, { 1, 256, 256 }, { 2, 512, 1 } };

    for (const auto& c : cases)
    {
        qx41test::ProcessorRig rig (48000.0, c.preparedBlock, c.channels);
        auto& p = *rig.processor;

        // Every drum on every step, every effect working.
        for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
            for (int step = 0; step < Arpeggiator::maxSteps; ++step)
                p.arpeggiator.setStep (row, step, true);

        for (auto [index, value] : { std::pair { 25, 0.6f }, { 26, 0.5f }, { 27, 0.4f }, { 28, 0.5f }, { 29, 0.5f } })
            rig.setParameter (index, value);

        rig.playHead.playing = true;
        rig.playHead.bpm = 300.0;
        p.rateIndex = 5;

        juce::AudioBuffer<float> buffer (c.channels, c.hostBlock);
        juce::MidiBuffer hostMidi;
        hostMidi.ensureSize (4096);

        long allocations = 0;

        for (int block = 0; block < 48000 * 2 / c.hostBlock; ++block)
        {
            hostMidi.clear();
            hostMidi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 8, (juce::uint8) 100), 0);

            qx41test::ScopedAllocationCounter counter;
            p.processBlock (buffer, hostMidi);
            allocations += counter.getCount();
            rig.playHead.advance (c.hostBlock, 48000.0);
        }

        EXPECT_EQ (allocations, 0) << c.channels << " channels, prepared " << c.preparedBlock << ", host blocks " << c.hostBlock;
    }
}
