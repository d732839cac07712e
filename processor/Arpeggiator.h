#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** The step sequencer's engine: plays the 5 x 32 grid as MIDI notes, following the host
    position or its own clock, and re-rolls the random rows at every cycle start.

    The editor writes the grid, flags, counts and notes while the audio thread reads them,
    so every field that crosses threads is a relaxed atomic. A re-roll raises `gridChanged`
    for the editor to poll; the audio thread sends no change message. */
class Arpeggiator : public juce::ChangeBroadcaster
{
public:
    static constexpr int numRows = 5;
    static constexpr int maxSteps = 32;

    Arpeggiator();

    /** Derives the step length; does nothing when nothing changed. */
    void setTempo (double bpm, double stepFactor, double sampleRate);

    /** Places the engine at a host position in quarter notes (block start). */
    void syncToPosition (double ppq);

    /** The host's loop has just jumped back to ppq (the loop start, or a hair after it): the
        step there plays at the next sample, whichever step was playing before. */
    void wrapToPosition (double ppq);

    /** The next processed sample completes the last step and starts the cycle at step 0.
        The audio thread, or before playback. */
    void resetPosition();

    /** The same from the message thread (the window's run key) while blocks may be running:
        the position shows the rewind at once, and the block that reads the position while
        the rewind is being written, or that writes it back over the rewind, leaves the
        rewind to the next block, which applies it exactly once. */
    void rewindFromMessageThread();

    /** Writes this block's notes into midi (emptied first); nothing when not running. */
    void process (juce::MidiBuffer& midi, int numSamples);

    /** Step count limited to what the grid holds, whatever was stored. */
    int getStepCount() const noexcept   { return juce::jlimit (1, maxSteps, stepCount.load (std::memory_order_relaxed)); }

    bool getStep (int row, int step) const noexcept
    {
        return grid[(size_t) row][(size_t) step].load (std::memory_order_relaxed);
    }

    void setStep (int row, int step, bool on) noexcept
    {
        grid[(size_t) row][(size_t) step].store (on, std::memory_order_relaxed);
    }

    /** Seeds the re-roll generator (the engine reseeds from the clock at every cycle start
        unless a fixed seed was given here). */
    void setFixedSeed (juce::int64 seed)   { fixedSeed = seed; hasFixedSeed = true; random.setSeed (seed); }

    double lastPosition = 0.0;
    int noteOffState = 0;

    // The play position: the audio thread advances it, the window's run key rewinds it and
    // polls it. process() keeps it in locals for the block.
    std::atomic<double> samplesPerStep { 22050.0 };
    std::atomic<double> sampleCounter { 0.0 };

    // Raised by rewindFromMessageThread() before it writes the position; taken by process()
    // after it has read the position.
    std::atomic<bool> rewindPending { false };
    std::atomic<int> stepCount { maxSteps };
    std::atomic<int> currentStep { 0 };
    double lastTempo = 0.0, lastStepFactor = 0.125, lastSampleRate = 42.0;
    std::atomic<bool> running { false };
    std::array<std::atomic<int>, numRows> notes;
    std::array<std::array<std::atomic<bool>, maxSteps>, numRows> grid;
    std::array<bool, numRows> sounding {};
    std::array<std::atomic<bool>, numRows> randomRow;
    juce::Random random;
    bool stepPending = false;
    std::atomic<bool> gridChanged { false };

    /** Set when the engine stops, so that the step at the next start position plays. */
    bool restartPending = true;

private:
    void startCycle();
    void rerollRandomRows();

    juce::int64 fixedSeed = 0;
    bool hasFixedSeed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Arpeggiator)
};
