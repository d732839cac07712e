// The audio callback never touches the heap, through operator new or the C allocator: not in
// the first block, not with every drum and every effect working, not when every voice of
// every drum is busy and voices are stolen, not when random rows re-roll, not for SysEx or a
// burst of host MIDI larger than the chunk buffer, not for host blocks longer than the
// prepared size, not in mono.
#include "AllocationCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>

// Counts heap calls while the processor renders and expects none. The first test calibrates the
// instrument: each probe allocates in a different way, and the counter has to notice it, since a
// zero from a blind counter would prove nothing. The second crosses a table of scenarios with a
// table of block shapes. Each pairing gets its own rig, which the scenario's functions set up,
// feed with host MIDI and inspect after the last block. Counting covers just the processBlock
// call, so the test may allocate freely around it.
TEST (AudioThread, TheCounterSeesEveryWayToTheHeap)
{
    // Called through volatile pointers, so that the compiler cannot drop a pair.
    static void* (*volatile mallocFunction) (size_t) = std::malloc;
    static void* (*volatile callocFunction) (size_t, size_t) = std::calloc;
    // With a null pointer realloc acts as malloc, so the probe gets a new block instead of
    // resizing one.
    static void* (*volatile reallocFunction) (void*, size_t) = std::realloc;
    static void* (*volatile alignedAllocFunction) (size_t, size_t) = std::aligned_alloc;
    // Reports failure through its return value and hands the block back through the pointer
    // argument, so the probe frees only after a 0.
    static int (*volatile posixMemalignFunction) (void**, size_t, size_t) = posix_memalign;
    static void* (*volatile memalignFunction) (size_t, size_t) = memalign;
    static void* (*volatile vallocFunction) (size_t) = valloc;
    // Static, like the pointers above, so that the probes' lambdas can use them without a capture.
    static void (*volatile freeFunction) (void*) = std::free;

    const std::pair<const char*, std::function<void()>> probes[] {
        { "operator new", [] { delete new std::string (100, 'x'); } },
        { "malloc", [] { freeFunction (mallocFunction (64)); } },
        { "calloc", [] { freeFunction (callocFunction (8, 8)); } },
        { "realloc", [] { freeFunction (reallocFunction (nullptr, 64)); } },
        { "aligned_alloc", [] { freeFunction (alignedAllocFunction (64, 64)); } },
        { "posix_memalign", [] { void* p = nullptr; if (posixMemalignFunction (&p, 64, 64) == 0) freeFunction (p); } },
        { "memalign", [] { freeFunction (memalignFunction (64, 64)); } },
        { "valloc", [] { freeFunction (vallocFunction (64)); } },
        { "strdup, inside the C library", [] { freeFunction (strdup ("allocated by the C library")); } },
        { "a juce::MidiBuffer growing", [] { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0); } },
    };

    for (const auto& [what, probe] : probes)
    {
        // A fresh counter for each probe, so that one probe's calls cannot satisfy the next one's
        // check.
        qx41test::ScopedAllocationCounter counter;
        probe();
        // At least one, not exactly one: a probe may allocate several times, as the first does for
        // the string object and again for its 100 characters.
        EXPECT_GE (counter.getCount(), 1) << what;
    }
}

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int drumNotes[] { 60, 62, 64, 65, 67 };

    /** What a case does to the processor before it plays, which MIDI the host sends with each
        block, and what must hold afterwards; it plays for `seconds` (in single-sample blocks,
        for `singleSampleSeconds`). */
    struct Scenario
    {
        const char* what;
        // With single-sample blocks every sample costs a processBlock call: 0.1 s is 4,800 calls,
        // 2 s is 96,000.
        double seconds, singleSampleSeconds;
        std::function<void (qx41test::ProcessorRig&)> setUp;
        std::function<void (juce::MidiBuffer&, int block, int blockSize)> hostMidi;
        std::function<void (qx41test::ProcessorRig&)> check;
    };

    // The load shared by all scenarios. It leaves the transport playing, so a scenario that wants
    // something else must call it first and override afterwards.
    void everyDrumEveryEffect (qx41test::ProcessorRig& rig)
    {
        auto& p = *rig.processor;

        for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
            for (int step = 0; step < Arpeggiator::maxSteps; ++step)
                p.arpeggiator.setStep (row, step, true);

        for (auto [index, value] : { std::pair { 25, 0.6f }, { 26, 0.5f }, { 27, 0.4f }, { 28, 0.5f }, { 29, 0.5f } })
            rig.setParameter (index, value);

        // The longest decay: every hit holds its voice for seconds.
        for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
            rig.setParameter (5 * d + QX41AudioProcessor::drumDecay, 1.0f);

        rig.playHead.playing = true;
        // At 48 kHz a quarter note lasts 9,600 samples at this tempo, so steps follow each other
        // quickly even in a short run.
        rig.playHead.bpm = 300.0;
        p.rateIndex = 5;
    }

    // Runs after the last block and relies on the long decay from the setup: voices that had
    // already faded out would fail here.
    void everyVoiceWasBusy (qx41test::ProcessorRig& rig)
    {
        for (auto& synth : rig.processor->synths)
            for (int v = 0; v < synth->getNumVoices(); ++v)
                EXPECT_TRUE (synth->getVoice (v)->isVoiceActive()) << "every voice busy, so later notes stole";
    }

    const Scenario scenarios[] {
        {
            "the sequencer playing every drum on every step, voices stolen", 2.0, 2.0,
            everyDrumEveryEffect,
            [] (juce::MidiBuffer& midi, int block, int) { midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 8, (juce::uint8) 100), 0); },
            [] (qx41test::ProcessorRig&) {}
        },
        {
            "host notes for every drum, every voice of every drum busy", 0.5, 0.1,
            [] (qx41test::ProcessorRig& rig)
            {
                everyDrumEveryEffect (rig);
                // After the shared setup, which switched the transport on.
                rig.playHead.playing = false;
            },
            [] (juce::MidiBuffer& midi, int block, int blockSize)
            {
                // A hit every 37 samples, the drums in turn.
                for (int t = block * blockSize; t < (block + 1) * blockSize; ++t)
                    if (t % 37 == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, drumNotes[(t / 37) % 5], (juce::uint8) 100), t - block * blockSize);
            },
            everyVoiceWasBusy
        },
        {
            "random rows re-rolling at every cycle start", 0.5, 0.1,
            [] (qx41test::ProcessorRig& rig)
            {
                everyDrumEveryEffect (rig);
                // A cycle start comes every two steps, so even half a second holds several.
                rig.processor->arpeggiator.stepCount = 2;

                for (auto& row : rig.processor->arpeggiator.randomRow)
                    row = true;

                // Cleared last, so that a true at the end comes from the rendering and not from
                // the setup.
                rig.processor->arpeggiator.gridChanged = false;
            },
            [] (juce::MidiBuffer&, int, int) {},
            [] (qx41test::ProcessorRig& rig) { EXPECT_TRUE (rig.processor->arpeggiator.gridChanged.load()) << "the rows re-rolled"; }
        },
        {
            "SysEx of 4 KB among the notes, the sequencer keys read", 0.5, 0.1,
            [] (qx41test::ProcessorRig& rig)
            {
                everyDrumEveryEffect (rig);
                rig.playHead.playing = false;
                rig.processor->startWithKey = true;
            },
            [] (juce::MidiBuffer& midi, int block, int blockSize)
            {
                static const auto sysEx = []
                {
                    // The 4,096 bytes include the two framing bytes. The filler is below 0x80, so
                    // no byte inside can be taken for a status byte that ends the message early.
                    std::vector<juce::uint8> bytes (4096, 0x11);
                    bytes.front() = 0xf0;
                    bytes.back() = 0xf7;
                    return bytes;
                }();

                // Spread over the block: with 512 samples they land at 0, 42, 85 and so on up to
                // 469, about 48 KB in total.
                for (int i = 0; i < 12; ++i)
                    midi.addEvent (sysEx.data(), (int) sysEx.size(), i * blockSize / 12);

                midi.addEvent (juce::MidiMessage::noteOn (1, drumNotes[block % 5], (juce::uint8) 100), blockSize / 2);
                midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), blockSize - 1);   // the start key
            },
            [] (qx41test::ProcessorRig& rig) { EXPECT_EQ (rig.processor->midiEventsDropped.load(), 0); }
        },
        {
            "a burst of host MIDI larger than the chunk buffer", 0.5, 0.1,
            [] (qx41test::ProcessorRig& rig)
            {
                everyDrumEveryEffect (rig);
                // i * 8 / 12000 puts 1,500 events on each of the samples 0 to 7; in a one-sample
                // block all of them fall on sample 0.
                rig.playHead.playing = false;
            },
            [] (juce::MidiBuffer& midi, int block, int blockSize)
            {
                // In the first blocks, 12,000 events of 9 bytes each within 8 samples: over
                // 100 KB for one chunk.
                for (int i = 0; i < (block < 3 ? 12000 : 0); ++i)
                    midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, drumNotes[i % 5], (juce::uint8) 90)
                                              : juce::MidiMessage::noteOff (1, drumNotes[i % 5]),
                                   i * juce::jmin (8, blockSize) / 12000);
            },
            [] (qx41test::ProcessorRig& rig) { EXPECT_GT (rig.processor->midiEventsDropped.load(), 0) << "what did not fit was counted"; }
        },
    };
}

// Runs all 25 pairings of scenario and shape, and adds up the heap calls of a whole run before
// judging it.
TEST (AudioThread, ProcessBlockNeverAllocates)
{
    struct Shape { int channels; int preparedBlock; int hostBlock; };
    // The third shape hands over blocks eight times the prepared size, the fourth is mono, the
    // last sends one sample at a time.
    const Shape shapes[] { { 2, 512, 512 }, { 2, 64, 64 }, { 2, 512, 4096 }, { 1, 256, 256 }, { 2, 512, 1 } };

    for (const auto& scenario : scenarios)
    {
        for (const auto& shape : shapes)
        {
            // Built anew for each run, so the first block is a true first block and no buffer
            // grown in an earlier run can hide an allocation.
            qx41test::ProcessorRig rig (sampleRate, shape.preparedBlock, shape.channels);
            auto& p = *rig.processor;
            scenario.setUp (rig);

            juce::AudioBuffer<float> buffer (shape.channels, shape.hostBlock);
            juce::MidiBuffer hostMidi;
            // Room for the largest burst, 12,000 events of 9 bytes or 108,000 bytes; clear() keeps
            // this storage between blocks.
            hostMidi.ensureSize (256 * 1024);

            long heapCalls = 0;

            const auto seconds = shape.hostBlock == 1 ? scenario.singleSampleSeconds : scenario.seconds;

            // The cast comes before the division, so a partial block at the end is dropped: 24,000
            // samples make 46 blocks of 512, or 5 of 4,096.
            for (int block = 0; block < (int) (sampleRate * seconds) / shape.hostBlock; ++block)
            {
                hostMidi.clear();
                scenario.hostMidi (hostMidi, block * shape.hostBlock, shape.hostBlock);

                // Starts after the host MIDI is filled in, so that the test's own allocations stay
                // out of the count.
                qx41test::ScopedAllocationCounter counter;
                p.processBlock (buffer, hostMidi);
                heapCalls += counter.getCount();
                rig.playHead.advance (shape.hostBlock, sampleRate);
            }

            const auto where = std::string (scenario.what) + "; " + std::to_string (shape.channels) + " channels, prepared "
                             + std::to_string (shape.preparedBlock) + ", host blocks " + std::to_string (shape.hostBlock);

            EXPECT_EQ (heapCalls, 0) << where;

            // The single-sample runs skip the scenario's check, as most of them play for a shorter
            // time; their heap count is still tested above.
            if (shape.hostBlock >= 64)
            {
                // The checks do not know which shape they run in, so the trace adds it to their
                // failure messages.
                SCOPED_TRACE (where);
                scenario.check (rig);
            }
        }
    }
}
