#pragma once

#include "Arpeggiator.h"
#include "ClapSynth.h"
#include "LinearRamp.h"
#include "MarlithParameterBase.h"
#include "MarlithProcessor.h"
#include "PluginNotifications.h"
#include "dsp/Drive.h"
#include "dsp/PlateReverb.h"
#include "dsp/SimpleComp.h"
#include "dsp/StateVariableFilter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>

namespace marlith { class MarlithLookAndFeel; }
class SharedData;

/** The plug-in's processor: five sample drums, the step sequencer and the master chain.
    Its public members are the editor's way in; values the audio thread reads are atomics. */
class QX41AudioProcessor : public MarlithProcessor,
                           public juce::ChangeListener,
                           public juce::ChangeBroadcaster
{
public:
    static constexpr int numDrums = 5;
    static constexpr int numVariants = VeldrimarkMarlith::ClapSynth::numVariants;
    static constexpr int numParameters = 32;

    /** Parameter indices; drum d owns 5d .. 5d + 4 in the order volume, pan, pitch, decay, mute. */
    enum ParameterIndex
    {
        drumVolume = 0, drumPan = 1, drumPitch = 2, drumDecay = 3, drumMute = 4,
        filterCutoffIndex = 25, filterResonanceIndex = 26, driveIndex = 27, reverbIndex = 28,
        compressorIndex = 29, masterGainIndex = 30, bypassIndex = 31
    };

    /** The product settings keys in the groups that the editor's actions own, to say which
        of them a save writes. */
    enum ProductSettingsKeys
    {
        windowSizeKey   = 1 << 0,   // "WindowSize"
        playOptionKeys  = 1 << 1,   // the settings dialog's: note map, sequencer keys and switches, play modes
        brightnessKey   = 1 << 2,
        contrastKey     = 1 << 3,
        toneKeys        = brightnessKey | contrastKey,
        allProductSettingsKeys = windowSizeKey | playOptionKeys | toneKeys
    };

    /** A host parameter whose value maps straight into the DSP object it drives. */
    class MarlithParameter : public VeldrimarkMarlith::MarlithParameterBase
    {
    public:
        MarlithParameter (QX41AudioProcessor& owner, int index, const juce::String& name, float defaultValue);
        ~MarlithParameter() override;

        void setValue (float newValue) override;
        juce::String getText (float value, int maximumStringLength) const override;
        float getValueForText (const juce::String& text) const override;

    private:
        QX41AudioProcessor& processor;
        const int parameterIndex;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithParameter)
    };

    QX41AudioProcessor();
    ~QX41AudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override   { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool restoreStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** "Bypass" doubles as the host's bypass switch, so hosts show one bypass, not two. */
    juce::AudioProcessorParameter* getBypassParameter() const override   { return params[(size_t) bypassIndex]; }

    juce::int32 getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                             const juce::AudioChannelSet& mainOutputLayout,
                                             bool idForAudioSuite) const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void createDrumSynths();
    void loadAllDrumSamples();
    void loadDrumSample();

    void applyGlobalSettings();

    /** Writes the given groups of keys (ProductSettingsKeys) from this instance over the product
        settings file as it is on disk now and saves it; keys outside the groups keep whatever
        another instance saved. True when the file was written. */
    bool saveGlobalSettings (int keys = allProductSettingsKeys);

    void setVelocityEnabled (double value);
    void setDynamicMode (int mode);
    void setOneShot (bool value);
    void setDrumNote (int drum, int note);

    void prepareInternalBuffers (int blockSize);
    void renderDrumBlock (juce::AudioBuffer<float>& stereoBuffer, juce::MidiBuffer& midi, int numSamples);

    /** Creates the settings element: every parameter, the grid and the sequencer settings. */
    std::unique_ptr<juce::XmlElement> createSettingsXml();

    /** Applies a settings element; false (and nothing changed) when it is not ours. Preset
        mode leaves "Bypass" and the locked parameters alone. */
    bool applySettingsXml (const juce::XmlElement* element, bool presetMode);

    /** The settings element as clipboard text, and its reverse; the clipboard calls wrap these. */
    juce::String createClipboardText();
    bool applyClipboardText (const juce::String& text);
    void copyPresetToClipboard();
    void pastePresetFromClipboard();

    /** Makes the path the current preset, then applies the file when it is a signed preset;
        true when it was applied. */
    bool readPresetFile (const juce::String& path);

    /** Writes the current sound; an empty text on success, otherwise what went wrong. */
    juce::String writePresetFile (const juce::String& path);
    void findInitPreset();
    void readPatternFile (const juce::String& path);
    juce::String writePatternFile (const juce::String& path);

    /** Switches the sequencer power off and writes the pattern as a standard MIDI file,
        "QX41.mid" in the Temp folder, for the editor's drag-out. Message thread. True when
        the file holds this pattern; otherwise no file is left there. */
    bool exportMidiFile();

    /** True only for a ".vkp" file inside the product data folder: the one place where the
        product may delete or overwrite a preset, whatever path a project stored. */
    bool isPresetFileInDataFolder (const juce::String& path) const;

    juce::String getCurrentPreset() const;
    void setCurrentPreset (const juce::String& path);

    /** What the window's run key does when it turns on or off: the sequencer runs on its own
        clock, or stops; with "reset at every start" it is placed just before step 0.
        Message thread. */
    void applyRunKey (bool shouldRun);

    /** Step length in bars for a rate index and triplet flag; unchanged for invalid pairs. */
    static double stepFactorFor (int rate, bool isTriplet, double current) noexcept;

    std::array<MarlithParameter*, numParameters> params {};
    juce::WavAudioFormat wavFormat;
    std::array<std::unique_ptr<VeldrimarkMarlith::ClapSynth>, numDrums> synths;
    std::array<std::array<std::unique_ptr<juce::AudioFormatReader>, numVariants>, numDrums> sampleReaders;
    LinearRamp masterGain;
    int voicesPerSynth = 16;
    std::atomic<bool> velocityEnabled { true };
    std::atomic<int> dynamicMode { 0 };
    std::atomic<bool> oneShot { true };
    std::atomic<bool> filterOn { true };
    double tempo = 120.0;   // audio thread
    std::array<std::atomic<bool>, numDrums> mute;
    std::array<std::atomic<int>, numDrums> noteMap;
    std::atomic<int> sequencerStartNote { 72 };
    std::atomic<int> sequencerStopNote { 74 };
    std::atomic<int> rateIndex { 3 };
    double stepFactor = 0.125;   // audio thread
    std::atomic<bool> triplet { false };
    std::atomic<bool> sequencerPower { true };
    std::atomic<bool> sequencerRunning { false };
    std::atomic<bool> hostIndependent { false };
    std::atomic<bool> startedByKey { false };
    std::atomic<bool> startWithKey { false };
    std::atomic<bool> detectNoteOff { false };
    std::atomic<bool> arpReset { true };
    std::atomic<int> stepCount { 32 };
    Arpeggiator arpeggiator;
    MarlithSettingsStore settingsStore;
    juce::AudioBuffer<float> reverbSendBuffer;

    // The reverb's delay memory (several MB) is allocated once here rather than held inline,
    // which keeps the processor object small enough for sanitizers and stacks to handle.
    std::unique_ptr<PlateReverb> reverbStorage { std::make_unique<PlateReverb>() };
    PlateReverb& masterReverb { *reverbStorage };
    LinearRamp reverbLevel;
    chunkware_simple::SimpleComp masterCompressor;
    StateVariableFilter masterFilter;
    Drive masterDrive;
    marlith::PluginNotifications pluginNotifications;
    std::unique_ptr<marlith::MarlithLookAndFeel> lookAndFeel;
    std::shared_ptr<SharedData> sharedImages;

    // Host MIDI events dropped because a rendering chunk had no room left for them (audio
    // thread writes; read anywhere).
    std::atomic<int> midiEventsDropped { 0 };

private:
    /** The host events of one chunk, moved to its start: only channel messages, and only as
        many as the chunk buffer holds. */
    void copyChunkMidi (const juce::MidiBuffer& hostMidi, int start, int numSamples);
    void runSequencer (juce::MidiBuffer& midi, int numSamples, double ppq, bool playing, bool loopWrapped);
    void stopSequencer();

    // Audio thread: the slice of the host's MIDI that belongs to the chunk being rendered,
    // and the sequencer's notes; both keep their capacity from prepareToPlay.
    juce::MidiBuffer chunkMidi;

    // The current preset is replaced whole while another thread may read it.
    mutable juce::SpinLock currentPresetLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX41AudioProcessor)
};
