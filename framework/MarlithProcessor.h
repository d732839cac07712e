#pragma once

#include "MarlithSettingsStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The framework's base processor: the host answers that are the same for every product,
    the bypass switch and the state that the processor, its editor and the host share. */
class MarlithProcessor : public virtual juce::AudioProcessor
{
public:
    MarlithProcessor();
    ~MarlithProcessor() override;

    virtual void setBypass (bool shouldBypass);

    const juce::String getName() const override;
    double getTailLengthSeconds() const override    { return 0.0; }
    bool acceptsMidi() const override               { return true; }
    bool producesMidi() const override              { return false; }
    bool hasEditor() const override                 { return true; }
    int getNumPrograms() override                   { return 1; }
    int getCurrentProgram() override                { return 0; }
    void setCurrentProgram (int) override           {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** setStateInformation() for the formats whose hosts hear whether the state was taken:
        false when the chunk was ignored as a whole (empty, damaged, not ours). */
    virtual bool restoreStateInformation (const void* data, int sizeInBytes) = 0;

    // Read by the audio thread once per block, written by whoever sets "Bypass".
    std::atomic<bool> bypass { false };

    juce::String currentPreset;
    double windowScale = 1.0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    juce::StringArray lockedParameters;
    juce::String parameterLockText;

    // Written by prepareToPlay while no block is processed; read by the audio callback.
    double currentSampleRate = 44100.0;
    int currentBlockSize = 256;
    juce::AudioBuffer<float> workBuffer;

    int guiRefreshPeriod = 38;   // milliseconds between the editor's polls
    bool leftHandedMouse = false;
    bool guiAcceleration = false;
    MarlithSettingsStore settings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithProcessor)
};
