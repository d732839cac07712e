// Timing of the step sequencer against a host transport: every step's note-on lands within
// one sample of where the host position crosses the step, once per step, whatever the
// block size, tempo, rate and sample rate, and with a host loop that wraps inside a block.
#include "Arpeggiator.h"
#include "BlockTimeline.h"
#include "QX41AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // One transport setup. startPpq is the host position in quarter notes at the first rendered
    // sample and may be negative for a pre-roll; rate and triplet go through stepFactorFor to
    // become a fraction of a whole note.
    struct TimingCase
    {
        double bpm;
        int rate;
        bool triplet;
        double sampleRate;
        int blockSize;
        double startPpq;
    };

    std::string describe (const TimingCase& c)
    {
        return "bpm " + std::to_string (c.bpm) + " rate " + std::to_string (c.rate) + (c.triplet ? "T" : "")
             + " at " + std::to_string ((int) c.sampleRate) + " Hz, blocks of " + std::to_string (c.blockSize)
             + ", from ppq " + std::to_string (c.startPpq);
    }

    /** Drives the engine the way the processor does for a playing host: a position at the
        start of every block, then the block's samples. Returns the note-on positions. */
    std::vector<juce::int64> renderNoteOns (Arpeggiator& engine, const TimingCase& c, juce::int64 totalSamples)
    {
        // The last argument is what comes back for a rate outside the table, as StepLengths checks
        // with 9 and -1.
        const auto factor = QX41AudioProcessor::stepFactorFor (c.rate, c.triplet, 0.125);
        const auto quartersPerSample = c.bpm / (60.0 * c.sampleRate);
        // The start is rounded to a whole sample, and expectedCrossings rounds the same way, so
        // both count from one origin: quarter 7.3 at 174 BPM and 96 kHz is 241,655.17 samples and
        // becomes 241,655.
        const auto startSample = (juce::int64) std::llround (c.startPpq / quartersPerSample);

        std::vector<juce::int64> noteOns;
        juce::MidiBuffer midi;

        engine.running = true;
        engine.resetPosition();

        for (juce::int64 done = 0; done < totalSamples; done += c.blockSize)
        {
            // The last block is cut to what is left: 400,000 samples in blocks of 11,025 end with
            // one of 3,100.
            const auto n = (int) std::min<juce::int64> (c.blockSize, totalSamples - done);
            // Computed from the absolute sample and not summed block by block, so rounding errors
            // do not pile up over a render in one-sample blocks.
            const auto ppq = (double) (startSample + done) * quartersPerSample;

            // Tempo goes before position because the step a position selects depends on the
            // factor: quarter 1 is step 4 at 0.0625 but step 2 at 0.125.
            engine.setTempo (c.bpm, factor, c.sampleRate);
            engine.syncToPosition (ppq);
            // The buffer is not cleared here, so the result is right only if process replaces what
            // the previous block left in it; otherwise old notes would be collected again.
            engine.process (midi, n);

            // Event positions count from the block start, so the start sample and the samples
            // already done are added to make them absolute. Note-offs are passed over.
            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                    noteOns.push_back (startSample + done + metadata.samplePosition);
        }

        return noteOns;
    }

    /** Host samples (absolute) where a note-on is due: a transport that starts at or after 0
        plays the step it starts in at once, then every later boundary; from a pre-roll the
        first note is due where the position crosses 0. */
    std::vector<double> expectedCrossings (const TimingCase& c, juce::int64 totalSamples)
    {
        const auto factor = QX41AudioProcessor::stepFactorFor (c.rate, c.triplet, 0.125);
        // 240000 / bpm is a whole note in milliseconds: 2,000 ms at 120 BPM, so a factor of 0.125
        // at 44.1 kHz gives 11,025 samples.
        const auto samplesPerStep = 240000.0 / c.bpm * factor * (c.sampleRate / 1000.0);
        const auto quartersPerSample = c.bpm / (60.0 * c.sampleRate);
        const auto startSample = (double) std::llround (c.startPpq / quartersPerSample);
        const auto endSample = startSample + (double) totalSamples;

        std::vector<double> crossings;
        auto k = 0.0;

        // With a negative start k stays 0, which makes sample 0 the first crossing.
        if (startSample >= 0.0)
        {
            crossings.push_back (startSample);
            // The small addition keeps a start on a boundary from being listed twice when the
            // division lands just below a whole number. Quarter 1 at 90 BPM and 22,050 Hz is
            // sample 14,700, step 8 of 1,837.5 samples each, so the next crossing is k = 9 at
            // 16,537.5.
            k = std::floor (startSample / samplesPerStep + 1.0e-6) + 1.0;
        }

        for (;; k += 1.0)
        {
            const auto t = k * samplesPerStep;

            // A boundary inside the last sample plays at the next block.
            if (t > endSample - 1.0)
                break;

            crossings.push_back (t);
        }

        return crossings;
    }

    // Sets row 0 on the whole grid, including steps beyond stepCount, so that each boundary owes
    // exactly one note-on whatever the cycle length. The expected crossings therefore do not
    // depend on stepCount.
    void expectOnTime (const TimingCase& c, juce::int64 totalSamples, int stepCount)
    {
        Arpeggiator engine;
        engine.stepCount = stepCount;

        for (int step = 0; step < Arpeggiator::maxSteps; ++step)
            engine.setStep (0, step, true);

        const auto noteOns = renderNoteOns (engine, c, totalSamples);
        const auto crossings = expectedCrossings (c, totalSamples);

        // Equal counts show that no step was missed or played twice, and they make the indexing
        // below valid. A failed ASSERT leaves this helper only; the calling test goes on with its
        // next case.
        ASSERT_EQ (noteOns.size(), crossings.size()) << describe (c);

        // Crossings are fractional while notes sit on whole samples, hence the tolerance of one
        // sample.
        for (size_t i = 0; i < crossings.size(); ++i)
            ASSERT_LE (std::abs ((double) noteOns[i] - crossings[i]), 1.0)
                << describe (c) << ": step boundary " << i << " at " << crossings[i] << ", note at " << noteOns[i];
    }
}

TEST (SequencerTiming, NotesFollowTheHostPositionForEveryBlockSizeRateAndTempo)
{
    const int blockSizes[] { 1, 13, 64, 512, 4096, 8192 };
    const double tempi[] { 30.0, 133.7, 300.0 };
    const double rates[] { 44100.0, 48000.0, 192000.0 };

    // 3 sample rates, 3 tempi, 6 rates, straight and triplet, and 6 block sizes make 648 renders.
    for (auto sampleRate : rates)
        for (auto bpm : tempi)
            for (int rate = 0; rate <= 5; ++rate)
                for (auto triplet : { false, true })
                    for (auto blockSize : blockSizes)
                    {
                        const TimingCase c { bpm, rate, triplet, sampleRate, blockSize, 0.0 };
                        const auto samplesPerStep = 240000.0 / bpm * QX41AudioProcessor::stepFactorFor (rate, triplet, 0.125) * sampleRate / 1000.0;

                        // Forty steps (more than a cycle of 32), at most about half a minute of audio.
                        const auto length = (juce::int64) std::min (40.0 * samplesPerStep, 1.5e6);
                        // The cap bites on slow steps. At 30 BPM, rate 0 and 192 kHz one step is
                        // 1,536,000 samples, so just the note at sample 0 is due; all forty steps
                        // fit while a step is at most 37,500 samples.
                        expectOnTime (c, length, 32);
                    }
}

TEST (SequencerTiming, ShortCyclesAndOddStartsStayOnTime)
{
    // Blocks of 11,024 and 11,026 make the boundary creep by one sample per block. With 11,024 it
    // falls at offset 1 of the second block and offset 2 of the third, so it meets both sides of a
    // block edge.
    const TimingCase cases[] {
        { 120.0, 3, false, 44100.0, 11025, 0.0 },    // blocks exactly one step long
        { 120.0, 3, false, 44100.0, 11024, 0.0 },
        { 120.0, 3, false, 44100.0, 11026, 0.0 },
        { 174.0, 4, true, 96000.0, 3000, 7.3 },      // started mid-song, mid-step
        { 90.0, 5, false, 22050.0, 777, 1.0 },
        { 300.0, 5, true, 192000.0, 8192, 3.0 },
    };

    // 400,000 samples hold 37 steps of 11,025, enough for even the cycle of 32 to wrap once.
    for (const auto& c : cases)
        for (auto stepCount : { 1, 3, 7, 32 })
            expectOnTime (c, 400000, stepCount);
}

TEST (SequencerTiming, NothingPlaysBeforeZeroAndStepZeroPlaysWhenZeroIsCrossed)
{
    for (auto blockSize : { 1, 100, 512, 8192 })
    {
        // Quarter -2.5 is sample -60,000, so zero is crossed halfway through the 120,000 samples:
        // at a block start with blocks of 100, at offset 96 with 512 and at offset 2,656 with
        // 8192.
        const TimingCase c { 120.0, 3, false, 48000.0, blockSize, -2.5 };
        Arpeggiator engine;
        // The second half of the render reaches steps 0 to 4. Two notes are expected because just
        // these two steps are set on the new engine.
        engine.setStep (0, 0, true);
        engine.setStep (0, 1, true);

        const juce::int64 zeroSample = 0;
        const auto noteOns = renderNoteOns (engine, c, 120000);

        ASSERT_EQ (noteOns.size(), 2u) << "blocks of " << blockSize;
        EXPECT_NEAR ((double) noteOns[0], (double) zeroSample, 1.0) << "blocks of " << blockSize;
        EXPECT_NEAR ((double) noteOns[1], (double) zeroSample + 12000.0, 1.0) << "blocks of " << blockSize;
    }
}

TEST (SequencerTiming, StepLengths)
{
    struct Case { int rate; bool triplet; double samplesPerStep; };
    // The triplet lengths come from factors cut to nine decimals: 88,200 * 0.083333333 is
    // 7349.9999706, not 7350, and the tolerance below tells the two apart. Rate 0 has the same
    // length with and without the triplet flag.
    const Case cases[] {
        { 3, false, 11025.0 }, { 3, true, 7349.9999706 }, { 2, true, 14699.9999412 },
        { 0, false, 88200.0 }, { 0, true, 88200.0 }, { 5, false, 2756.25 },
    };

    for (const auto& c : cases)
    {
        Arpeggiator engine;
        engine.setTempo (120.0, QX41AudioProcessor::stepFactorFor (c.rate, c.triplet, 0.125), 44100.0);
        EXPECT_NEAR (engine.samplesPerStep, c.samplesPerStep, 1.0e-6) << "rate " << c.rate << (c.triplet ? "T" : "");
    }

    // Outside the table the fallback comes back exactly, and the triplet flag does not shorten it.
    EXPECT_EQ (QX41AudioProcessor::stepFactorFor (9, false, 0.42), 0.42);
    EXPECT_EQ (QX41AudioProcessor::stepFactorFor (-1, true, 0.42), 0.42);
}

TEST (SequencerTiming, HostPositionSelectsTheStep)
{
    struct Case { double ppq; double factor; int step; };
    // A step lasts 4 * factor quarters and the count wraps at 32: 16.25 / 0.5 is 32.5, step 32,
    // which is step 0 again, while 15.99 / 0.5 is 31.98 and still step 31.
    const Case cases[] { { 1.0, 0.0625, 4 }, { 1.0, 0.125, 2 }, { 8.0, 0.125, 16 }, { 16.25, 0.125, 0 }, { 15.99, 0.125, 31 } };

    for (const auto& c : cases)
    {
        Arpeggiator engine;
        engine.setTempo (120.0, c.factor, 44100.0);
        // Syncing to 0 first makes the second call a jump from a known position. The step must
        // change at once, with neither running set nor a block processed.
        engine.syncToPosition (0.0);
        engine.syncToPosition (c.ppq);
        EXPECT_EQ (engine.currentStep.load(), c.step) << "ppq " << c.ppq;
    }
}

TEST (SequencerTiming, NoteOffsFollowHalfAStepLaterAndBadNotesWriteNothing)
{
    Arpeggiator engine;
    engine.stepCount = 16;
    engine.setStep (0, 0, true);
    engine.setStep (0, 8, true);
    engine.setStep (1, 0, true);
    // Rows 1 and 2 share step 0 with row 0 but hold notes outside MIDI's 0 to 127, so any event
    // they wrote would show up among the events below.
    engine.notes[1] = -1;   // "no note" in the settings
    engine.notes[2] = 200;
    engine.setStep (2, 0, true);

    engine.setTempo (120.0, 0.125, 44100.0);
    engine.resetPosition();
    engine.running = true;

    juce::MidiBuffer midi;
    // One call covers a whole cycle of 16 steps. No host position is given, so the engine counts
    // on its own clock.
    engine.process (midi, 11025 * 16);

    std::vector<std::pair<int, bool>> events;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        EXPECT_EQ (message.getNoteNumber(), 60);
        EXPECT_EQ (message.getChannel(), 1);

        if (message.isNoteOn())
        {
            EXPECT_EQ (message.getVelocity(), 127);
        }

        events.emplace_back (metadata.samplePosition, message.isNoteOn());
    }

    // On its own clock the engine plays the first step at sample 1. Half a step is 5512.5 samples,
    // which puts each note-off at 5,513 after the boundary.
    const std::vector<std::pair<int, bool>> expected {
        { 1, true }, { 5513, false }, { 8 * 11025, true }, { 8 * 11025 + 5513, false }
    };

    EXPECT_EQ (events, expected);
}

TEST (SequencerTiming, StepCountOutOfRangeIsHeldInsideTheGrid)
{
    for (auto stored : { 0, -5, 33, 1000 })
    {
        Arpeggiator engine;
        // Written straight to the field, so the engine itself has to limit it when it reads it: 0
        // and -5 act as 1, 33 and 1000 as 32.
        engine.stepCount = stored;
        engine.setStep (0, 31, true);
        engine.setTempo (300.0, 0.03125, 44100.0);
        engine.running = true;
        engine.resetPosition();

        juce::MidiBuffer midi;

        for (int block = 0; block < 200; ++block)
        {
            // 0.1 quarter is 882 samples at this tempo but each block has 1,000, so every sync
            // pulls the engine back a little. The last position, 19.9, is step 159, close to five
            // cycles of 32.
            engine.syncToPosition (block * 0.1);
            engine.process (midi, 1000);
            EXPECT_GE (engine.currentStep.load(), 0);
            EXPECT_LT (engine.currentStep.load(), juce::jlimit (1, 32, stored));
        }
    }
}

namespace
{
    // loopEnd must lie beyond loopStart: LoopingHost adds their distance until it passes the
    // render length and would not finish with a distance of zero.
    struct LoopCase
    {
        double bpm;
        int rate;
        bool triplet;
        double sampleRate;
        double loopStart, loopEnd;   // quarter notes
        int stepCount;
        const char* what;
    };

    /** A host transport that plays from 0 and, from the first sample whose position reaches
        the loop end, goes on from the loop start (by as much as it passed the end): the
        stretches between wraps, each from its first sample and position. */
    struct LoopingHost
    {
        LoopingHost (const LoopCase& c, juce::int64 totalSamples)
            : quartersPerSample (c.bpm / (60.0 * c.sampleRate)), loopStart (c.loopStart)
        {
            auto exactEnd = c.loopEnd / quartersPerSample;
            stretches.push_back ({ 0, 0.0, exactEnd });

            while (true)
            {
                // The wrap is the first whole sample at or past the exact end. Sharing
                // BlockTimeline's tolerance keeps both on the same sample when rounding leaves the
                // end a hair above a whole number, where a bare ceil would go one further.
                const auto wrap = (juce::int64) std::ceil (exactEnd - BlockTimeline::wrapToleranceSamples);

                if (wrap >= totalSamples)
                    break;

                // The old stretch is closed before the push, because back() is the new one
                // afterwards. At 133.7 BPM and 44.1 kHz a loop end of 3.3 is sample 65,308.90, so
                // the wrap is at 65,309 and starts 0.10 samples past the loop start.
                stretches.back().wrapSample = wrap;
                stretches.push_back ({ wrap, c.loopStart + ((double) wrap - exactEnd) * quartersPerSample, 0.0 });
                // The fractional end is carried on, not the rounded wrap sample, so later wraps do
                // not drift.
                exactEnd += (c.loopEnd - c.loopStart) / quartersPerSample;
                stretches.back().exactEnd = exactEnd;
            }
        }

        /** The position the host reports at a sample. */
        double positionAt (juce::int64 sample) const
        {
            auto stretch = stretches.begin();

            // A wrap sample belongs to the stretch it starts, so the host reports the loop start
            // there and not the loop end.
            while (stretch + 1 != stretches.end() && (stretch + 1)->start <= sample)
                ++stretch;

            return stretch->ppq + (double) (sample - stretch->start) * quartersPerSample;
        }

        struct Stretch
        {
            juce::int64 start;
            double ppq;
            double exactEnd;
            // The last stretch keeps this value, and expectedHits then takes the render length as
            // its end.
            juce::int64 wrapSample = std::numeric_limits<juce::int64>::max();
        };

        const double quartersPerSample, loopStart;
        std::vector<Stretch> stretches;
    };

    struct Hit
    {
        double sample;
        int step;
    };

    // Meant for positions from 0 up, since fmod keeps a negative sign. Position 3.5 with
    // half-quarter steps is step 7, the last one of a cycle of 8.
    int stepAt (double ppq, double quartersPerStep, int stepCount)
    {
        return (int) std::fmod (std::floor (ppq / quartersPerStep + 1.0e-6), (double) stepCount);
    }

    /** Where each step is due: at the start of each stretch (the start of playback and every
        wrap), and where the position crosses a step boundary before the next wrap (a boundary
        inside the last sample before a wrap gives way to the wrap's own step). */
    std::vector<Hit> expectedHits (const LoopCase& c, const LoopingHost& host, juce::int64 totalSamples)
    {
        const auto quartersPerStep = 4.0 * QX41AudioProcessor::stepFactorFor (c.rate, c.triplet, 0.125);
        std::vector<Hit> hits;

        for (const auto& stretch : host.stretches)
        {
            // A hit is due at a wrap even in the middle of a step. The loop from 1.1 to 1.3 with
            // quarter-note steps plays step 1 again on each wrap and never reaches another
            // boundary.
            hits.push_back ({ (double) stretch.start, stepAt (stretch.ppq, quartersPerStep, c.stepCount) });

            const auto end = (double) std::min (stretch.wrapSample, totalSamples);

            for (auto k = std::floor (stretch.ppq / quartersPerStep + 1.0e-6) + 1.0;; k += 1.0)
            {
                const auto t = (double) stretch.start + (k * quartersPerStep - stretch.ppq) / host.quartersPerSample;

                // In the loop of 4 quarters, step 8 would fall on sample 96,000, the wrap itself,
                // so it is left out and step 0 takes its place.
                if (t > end - 1.0)
                    break;

                hits.push_back ({ t, (int) std::fmod (k, (double) c.stepCount) });
            }
        }

        return hits;
    }

    /** Plays the engine the way the processor does: the host's position at each block start,
        the block split where the loop wraps. Row 0 is set on every step and rows 1 to 4 spell
        the step number (modulo 16) in binary, so each hit tells which step played. */
    std::vector<Hit> renderLoopedHits (const LoopCase& c, const LoopingHost& host, int blockSize, juce::int64 totalSamples)
    {
        Arpeggiator engine;
        engine.stepCount = c.stepCount;

        for (int step = 0; step < Arpeggiator::maxSteps; ++step)
            for (int row = 0; row < Arpeggiator::numRows; ++row)
                engine.setStep (row, step, row == 0 || (((step % 16) >> (row - 1)) & 1) != 0);

        const auto factor = QX41AudioProcessor::stepFactorFor (c.rate, c.triplet, 0.125);
        const juce::AudioPlayHead::LoopPoints loop { c.loopStart, c.loopEnd };

        engine.running = true;
        engine.resetPosition();

        std::vector<Hit> hits;
        juce::MidiBuffer midi;

        for (juce::int64 done = 0; done < totalSamples; done += blockSize)
        {
            const auto n = (int) std::min<juce::int64> (blockSize, totalSamples - done);
            BlockTimeline timeline (host.positionAt (done), host.quartersPerSample, loop);

            // The loop moves on by the run lengths, so runFrom must return at least one sample
            // each time. A block of 8,192 over a loop of 2,400 samples contains three or four
            // wraps.
            for (int start = 0; start < n;)
            {
                const auto run = timeline.runFrom (start, n - start);
                engine.setTempo (c.bpm, factor, c.sampleRate);

                // A wrap has its own call because the position alone may not show it: from 1.3
                // back to 1.1 the step number stays the same, yet a new hit is due.
                if (run.wrapped)
                    engine.wrapToPosition (run.ppq);
                else
                    engine.syncToPosition (run.ppq);

                engine.process (midi, run.length);

                for (const auto metadata : midi)
                {
                    const auto message = metadata.getMessage();

                    if (! message.isNoteOn())
                        continue;

                    const auto sample = (double) (done + start + metadata.samplePosition);

                    // Row 0's note opens a hit and the other rows add their bits to the latest
                    // one. This needs row 0 to come first among the notes of a step and each row
                    // to have a note of its own.
                    if (message.getNoteNumber() == engine.notes[0])
                        hits.push_back ({ sample, 0 });

                    for (int row = 1; row < Arpeggiator::numRows; ++row)
                        if (message.getNoteNumber() == engine.notes[(size_t) row])
                            hits.back().step |= 1 << (row - 1);
                }

                start += run.length;
            }
        }

        return hits;
    }
}

TEST (SequencerTiming, AHostLoopThatWrapsInsideABlockPlaysEachStepOnceAndOnTime)
{
    const LoopCase cases[] {
        { 120.0, 3, false, 48000.0, 0.0, 4.0, 32, "4 quarters, 96,000 samples" },
        { 120.0, 3, false, 48000.0, 0.0, 4.0, 8, "4 quarters, a cycle of 8" },
        { 133.7, 3, false, 44100.0, 1.0, 3.3, 32, "ends inside a step, 45,519.07 samples" },
        { 133.7, 4, true, 44100.0, 1.25, 3.0, 32, "triplets, starts inside a step" },
        { 300.0, 4, false, 48000.0, 2.0, 2.25, 32, "one step long, several wraps per block" },
        { 90.0, 2, false, 96000.0, 1.1, 1.3, 32, "shorter than a step" },
        { 120.0, 3, false, 48000.0, 3.5, 5.0, 8, "starts in the last step of the cycle" },
        { 174.0, 5, true, 192000.0, 0.5, 2.0, 7, "1/32 triplets at 192 kHz, a cycle of 7" },
    };

    // 500 and 4000 divide the first loop, 512 and 8192 do not.
    const int blockSizes[] { 1, 7, 64, 500, 512, 4000, 4096, 8192 };

    for (const auto& c : cases)
    {
        const auto quartersPerSample = c.bpm / (60.0 * c.sampleRate);
        const auto loopSamples = (c.loopEnd - c.loopStart) / quartersPerSample;
        // The first pass plus three and a half loops gives four wraps, the last half a loop before
        // the end. For the first case they are at 96,000, 192,000, 288,000 and 384,000 of 432,000
        // samples.
        const auto total = (juce::int64) std::min (c.loopEnd / quartersPerSample + 3.5 * loopSamples, 600000.0);

        const LoopingHost host (c, total);
        const auto expected = expectedHits (c, host, total);
        ASSERT_GE (host.stretches.size(), 3u) << c.what;

        for (auto blockSize : blockSizes)
        {
            const auto hits = renderLoopedHits (c, host, blockSize, total);
            const auto where = std::string (c.what) + ", blocks of " + std::to_string (blockSize);

            ASSERT_EQ (hits.size(), expected.size()) << where;

            for (size_t i = 0; i < hits.size(); ++i)
            {
                ASSERT_LE (std::abs (hits[i].sample - expected[i].sample), 1.0)
                    << where << ": hit " << i << " at " << hits[i].sample << ", due at " << expected[i].sample;
                // Four rows carry four bits, so a step of 20 reads back as 4 and the expected step
                // is reduced in the same way.
                ASSERT_EQ (hits[i].step, expected[i].step % 16) << where << ": hit " << i << " at " << hits[i].sample;
            }
        }
    }
}
