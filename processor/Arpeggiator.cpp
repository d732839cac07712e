#include "Arpeggiator.h"

#include <cmath>

namespace
{
    // Host positions are computed by the host from sample counts; a position a hair below
    // a step boundary is taken as the boundary, so a step the engine has just begun is
    // never played a second time at the next block.
    constexpr double boundaryToleranceSteps = 1.0e-6;

    bool isValidNote (int note) noexcept   { return note >= 0 && note <= 127; }
}

Arpeggiator::Arpeggiator()
{
    constexpr int defaultNotes[numRows] { 60, 62, 64, 65, 67 };

    for (int r = 0; r < numRows; ++r)
    {
        notes[(size_t) r].store (defaultNotes[r], std::memory_order_relaxed);
        randomRow[(size_t) r].store (false, std::memory_order_relaxed);

        for (auto& step : grid[(size_t) r])
            step.store (false, std::memory_order_relaxed);
    }
}

void Arpeggiator::setTempo (double bpm, double stepFactor, double sampleRate)
{
    if (bpm == lastTempo && stepFactor == lastStepFactor && sampleRate == lastSampleRate)
        return;

    lastTempo = bpm;
    lastStepFactor = stepFactor;
    lastSampleRate = sampleRate;
    samplesPerStep.store (240000.0 / bpm * stepFactor * (sampleRate / 1000.0), std::memory_order_relaxed);
}

void Arpeggiator::resetPosition()
{
    rewindPending.store (false, std::memory_order_relaxed);
    sampleCounter.store (samplesPerStep.load (std::memory_order_relaxed), std::memory_order_relaxed);
    currentStep.store (getStepCount() - 1, std::memory_order_relaxed);
}

void Arpeggiator::rewindFromMessageThread()
{
    // The flag first, and the position released after it: a block that reads any part of
    // this rewind then also finds the flag.
    rewindPending.store (true, std::memory_order_relaxed);
    sampleCounter.store (samplesPerStep.load (std::memory_order_relaxed), std::memory_order_release);
    currentStep.store (getStepCount() - 1, std::memory_order_release);
}

void Arpeggiator::syncToPosition (double ppq)
{
    const auto count = getStepCount();
    const auto stepLength = samplesPerStep.load (std::memory_order_relaxed);
    const auto stepsPerQuarter = 0.25 / lastStepFactor;
    const auto s = stepsPerQuarter * ppq;

    if (ppq < 0.0)
    {
        // Pre-roll: nothing plays before 0; the counter is placed so that the step boundary
        // falls exactly where the position crosses 0, and step 0 begins there.
        currentStep.store (count - 1, std::memory_order_relaxed);
        sampleCounter.store (stepLength * (1.0 + s), std::memory_order_relaxed);
        stepPending = false;
        lastPosition = ppq;
        restartPending = false;
        return;
    }

    auto previous = currentStep.load (std::memory_order_relaxed);

    // After a stop, or when the host jumped back (a loop that wrapped at this block's start,
    // say), the step at the new position plays, even when it is the last of the cycle.
    if (ppq < lastPosition || restartPending)
    {
        previous = -1;
        currentStep.store (count - 1, std::memory_order_relaxed);
    }

    restartPending = false;
    lastPosition = ppq;

    auto whole = std::floor (s);
    auto fraction = s - whole;

    if (fraction > 1.0 - boundaryToleranceSteps)
    {
        whole += 1.0;
        fraction = 0.0;
    }

    sampleCounter.store (stepLength * fraction, std::memory_order_relaxed);

    const auto step = (int) std::fmod (whole, (double) count);

    if (step == previous)
        return;

    // The new step's notes go out at the block's first sample; the counter already holds
    // the samples elapsed in it, so the next boundary falls where the host crosses it.
    currentStep.store (step, std::memory_order_relaxed);
    stepPending = true;

    if (step == 0)
        startCycle();
}

void Arpeggiator::wrapToPosition (double ppq)
{
    restartPending = true;
    syncToPosition (ppq);
}

void Arpeggiator::process (juce::MidiBuffer& midi, int numSamples)
{
    if (! running.load (std::memory_order_relaxed))
    {
        // Stopped, no block writes the position back: a rewind written meanwhile stands as it is.
        rewindPending.store (false, std::memory_order_relaxed);
        return;
    }

    midi.clear();

    const auto stepLength = samplesPerStep.load (std::memory_order_relaxed);
    auto counter = sampleCounter.load (std::memory_order_acquire);
    auto step = currentStep.load (std::memory_order_acquire);

    // A rewind from the message thread (whether this block read all of it, part of it or
    // none, and whether or not the last block wrote over it) starts this block.
    if (rewindPending.exchange (false, std::memory_order_acquire))
    {
        counter = stepLength;
        step = getStepCount() - 1;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (stepPending)
        {
            const auto column = juce::jlimit (0, maxSteps - 1, step);

            for (int r = 0; r < numRows; ++r)
            {
                if (! getStep (r, column))
                    continue;

                const auto note = notes[(size_t) r].load (std::memory_order_relaxed);

                if (isValidNote (note))
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), i);
                    sounding[(size_t) r] = true;
                }
            }

            stepPending = false;
            noteOffState = 1;
        }
        else if (noteOffState == 2)
        {
            for (int r = 0; r < numRows; ++r)
            {
                if (! sounding[(size_t) r])
                    continue;

                const auto note = notes[(size_t) r].load (std::memory_order_relaxed);

                if (isValidNote (note))
                    midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), i);

                sounding[(size_t) r] = false;
            }

            noteOffState = 0;
        }

        counter += 1.0;

        if (counter >= stepLength)
        {
            if (++step >= getStepCount())
            {
                step = 0;
                startCycle();
            }

            stepPending = true;
            counter -= stepLength;
        }
        else if (noteOffState == 1 && counter >= stepLength * 0.5)
        {
            noteOffState = 2;
        }
    }

    // A rewind written during the block is overwritten here; its flag hands it to the next block.
    sampleCounter.store (counter, std::memory_order_relaxed);
    currentStep.store (step, std::memory_order_relaxed);
}

void Arpeggiator::startCycle()
{
    random.setSeed (hasFixedSeed ? fixedSeed++ : juce::Time::currentTimeMillis());
    rerollRandomRows();
}

void Arpeggiator::rerollRandomRows()
{
    bool anyRandom = false;
    const auto count = getStepCount();

    for (int i = 0; i < count; ++i)
    {
        for (int r = 0; r < numRows; ++r)
        {
            if (! randomRow[(size_t) r].load (std::memory_order_relaxed))
                continue;

            anyRandom = true;
            auto b = random.nextBool();

            if (b)
                b = random.nextBool();

            setStep (r, i, b);
        }
    }

    // The editor polls the flag on the message thread: posting a change message from here
    // would take a lock, allocate and write to a pipe on the audio thread.
    if (anyRandom)
        gridChanged.store (true, std::memory_order_relaxed);
}
