/*
 * Sets up the drum processor and answers the host about buses, ids and the editor. Construction
 * order matters: loadDrumSample() adds no sounds unless every synth exists, so the synths come
 * before the samples, then the sequencer and effect defaults, then the host parameters. Samples go
 * from embedded resources into a table of readers, and from there into the synths as sounds. Grid
 * changes from the arpeggiator are passed on to the processor's own listeners.
 */
#include "QX41AudioProcessor.h"

#include "BinaryData.h"
#include "ClapSound.h"
#include "ClapVoice.h"
#include "MarlithLookAndFeel.h"
#include "ModuleIdentity.h"
#include "ParameterTable.h"
#include "ProductTexts.h"
#include "QX41ProcessorEditor.h"
#include "SharedData.h"

namespace
{
    struct DrumSampleSet
    {
        // Row in sampleReaders, not the drum's index: drum 4 reads row 2, and row 4 stays empty.
        int readerRow;
        const char* stem;
        int defaultNote;
    };

    // The Cymbal has no recordings of its own: it plays the first noise set, like Hi Hat 1.
    constexpr DrumSampleSet drumSampleSets[QX41AudioProcessor::numDrums] {
        { 0, "Kick", 60 }, { 1, "Snare", 62 }, { 2, "HiHat1", 64 }, { 3, "HiHat2", 65 }, { 2, "Cymbal", 67 }
    };

    // Variants count from 1 but reader columns from 0, so callers pass column + 1: set 2, column 0
    // gives qx41_noise1_1_wav.
    juce::String resourceNameFor (int set, int variant)
    {
        switch (set)
        {
            case 0:  return "qx41_kick" + juce::String (variant) + "_wav";
            case 1:  return "qx41_snare" + juce::String (variant) + "_wav";
            case 2:  return "qx41_noise1_" + juce::String (variant) + "_wav";
            default: return "qx41_noise2_" + juce::String (variant) + "_wav";
        }
    }
}

// juce::AudioProcessor is a virtual base, so this class, as the most derived one, has to
// initialise it itself: one stereo output, no input.
QX41AudioProcessor::QX41AudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput (ProductTexts::outputBusName.restore(),
                                                          juce::AudioChannelSet::stereo(), true)),
      pluginNotifications (ProductTexts::notificationsProductName.restore().removeCharacters (" ")),
      sharedImages (SharedData::getInstance())
{
    currentPreset = ProductTexts::initialPresetText.restore();
    setBypass (false);

    lookAndFeel = std::make_unique<marlith::MarlithLookAndFeel>();

    for (int d = 0; d < numDrums; ++d)
    {
        mute[(size_t) d].store (false, std::memory_order_relaxed);
        noteMap[(size_t) d].store (drumSampleSets[d].defaultNote, std::memory_order_relaxed);
    }

    createDrumSynths();
    loadAllDrumSamples();

    for (int d = 0; d < numDrums; ++d)
        setDrumNote (d, drumSampleSets[d].defaultNote);

    filterOn = true;
    sequencerStartNote = 72;
    sequencerStopNote = 74;
    startWithKey = false;
    detectNoteOff = false;
    arpReset = true;

    applyGlobalSettings();

    stepCount = 32;
    arpeggiator.stepCount = 32;
    rateIndex = 3;
    stepFactor = 0.125;
    triplet = false;
    sequencerPower = true;
    sequencerRunning = false;
    hostIndependent = false;
    startedByKey = false;
    arpeggiator.gridChanged = false;

    arpeggiator.addChangeListener (this);

    // The built-in rhythm: a 16-step pattern per drum, played in both halves of the grid.
    const std::array<std::vector<int>, numDrums> defaultRhythm {
        std::vector<int> { 0, 2, 4, 6, 8, 10, 12, 14 },
        std::vector<int> { 4, 12 },
        std::vector<int> { 0, 8, 11 },
        std::vector<int> {},
        std::vector<int> { 0, 3, 6, 10, 12 }
    };

    for (int row = 0; row < numDrums; ++row)
        for (auto step : defaultRhythm[(size_t) row])
        {
            arpeggiator.setStep (row, step, true);
            // Snare steps 4 and 12, for example, also fill 20 and 28.
            arpeggiator.setStep (row, step + 16, true);
        }

    masterReverb.setSampleRate (currentSampleRate);
    masterReverb.prepare();

    // The position in this list is the index given to setParameter(), so the order has to follow
    // PlateReverb's parameter indices.
    constexpr float reverbSettings[] { 0.1f, 0.4f, 0.8f, 0.4f, 0.0f, 0.5f, 1.0f, 0.35f, 0.75f };

    for (int i = 0; i < (int) std::size (reverbSettings); ++i)
        masterReverb.setParameter (i, reverbSettings[i]);

    // setParameter() only stores values; prepare() turns the stored predelay and size into line
    // lengths, so it runs again after them.
    masterReverb.prepare();

    masterCompressor.setRatioFactor (0.1);
    masterCompressor.setAttackMs (0.1);
    masterCompressor.setReleaseMs (0.1);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& info = ParameterTable::entries[(size_t) i];
        auto parameter = std::make_unique<MarlithParameter> (*this, i, info.name, info.defaultValue);
        // addParameter() takes ownership and params keeps a plain pointer. Adding in index order
        // makes the host's parameter number equal the slot in params.
        params[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }

    // Blocks that arrive before the host prepares us are rendered at the construction values.
    prepareInternalBuffers (currentBlockSize);

    findInitPreset();

    pluginNotifications.reloadNotifications();
}

// Defined here because destroying lookAndFeel needs the full MarlithLookAndFeel type, which the
// header only declares. The listener goes first, before any member is taken apart.
QX41AudioProcessor::~QX41AudioProcessor()
{
    arpeggiator.removeChangeListener (this);
    sharedImages.reset();
    lookAndFeel.reset();

    for (int row = numDrums; --row >= 0;)
        for (auto& reader : sampleReaders[(size_t) row])
            reader.reset();

    for (int d = numDrums; --d >= 0;)
        synths[(size_t) d].reset();
}

void QX41AudioProcessor::createDrumSynths()
{
    for (auto& synth : synths)
    {
        synth = std::make_unique<VeldrimarkMarlith::ClapSynth>();

        for (int i = 0; i < voicesPerSynth; ++i)
        {
            synth->addVoice (new VeldrimarkMarlith::ClapVoice());

            // The synth is new and gets its voices in order, so index i is the voice just added.
            if (auto* voice = dynamic_cast<VeldrimarkMarlith::ClapVoice*> (synth->getVoice (i)))
                voice->envelope.setDecayReleaseTargetRatio (0.05f);
        }
    }

    for (auto& synth : synths)
        synth->setCurrentPlaybackSampleRate (currentSampleRate);
}

// Refills the reader table, then has loadDrumSample() rebuild the sounds from it. Processing stays
// suspended until loadDrumSample() lifts it, which it does on both of its exits.
void QX41AudioProcessor::loadAllDrumSamples()
{
    {
        // Taking the callback lock waits for a block in progress. The scope releases it before the
        // readers are made, so the audio thread is not blocked meanwhile.
        const juce::ScopedLock sl (getCallbackLock());
        suspendProcessing (true);
    }

    for (int set = 0; set < 4; ++set)
    {
        for (int column = 0; column < numVariants; ++column)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceNameFor (set, column + 1).toRawUTF8(), size);
            std::unique_ptr<juce::AudioFormatReader> reader;

            // The stream refers to the embedded bytes without copying them (false). The reader
            // owns the stream; the final true deletes it if the data cannot be opened.
            if (data != nullptr && size > 0)
                reader.reset (wavFormat.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

            sampleReaders[(size_t) set][(size_t) column] = std::move (reader);
        }
    }

    loadDrumSample();
}

void QX41AudioProcessor::loadDrumSample()
{
    const juce::ScopedLock sl (getCallbackLock());
    suspendProcessing (true);

    // Without this, a second call would add the variants again on top of the old sounds.
    for (auto& synth : synths)
        if (synth != nullptr)
            synth->clearSounds();

    const auto allSynthsExist = std::all_of (synths.begin(), synths.end(), [] (auto& s) { return s != nullptr; });

    if (! allSynthsExist)
    {
        // Suspension is a flag, not a count, so this one call also ends the one begun by
        // loadAllDrumSamples().
        suspendProcessing (false);
        return;
    }

    // A missing reader is never expected with the embedded samples; should one be missing,
    // the variant that stands before it in the same set fills its slot, so every drum keeps
    // all of its round-robin positions.
    for (int column = 0; column < numVariants; ++column)
    {
        for (int d = 0; d < numDrums; ++d)
        {
            const auto& set = drumSampleSets[d];
            auto* reader = sampleReaders[(size_t) set.readerRow][(size_t) column].get();

            // Column 2 tries 1, then 0. Column 0 has nothing before it, so if its reader is
            // missing the drum goes without that sound.
            for (int fallback = column; reader == nullptr && --fallback >= 0;)
                reader = sampleReaders[(size_t) set.readerRow][(size_t) fallback].get();

            if (reader == nullptr)
                continue;

            // A single bit: the sound is given its drum's default note alone, 67 for the Cymbal.
            juce::BigInteger notes;
            notes.setBit (set.defaultNote);
            synths[(size_t) d]->addSound (new VeldrimarkMarlith::ClapSound (juce::String (set.stem) + juce::String (column),
                                                                            *reader, notes, 0.0001, 0.0001, 10.0,
                                                                            resourceNameFor (set.readerRow, column + 1)));
        }
    }

    suspendProcessing (false);
}

// Absent buses count as 0 channels, so a layout without an output is refused, as is one with a
// main input.
bool QX41AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? 0 : layouts.getMainInputChannels();
    const auto out = layouts.outputBuses.isEmpty() ? 0 : layouts.getMainOutputChannels();
    return in == 0 && (out == 1 || out == 2);
}

// Stereo gets the base id and mono base + 1. Channel sets are compared, not counts, so a
// two-channel set other than stereo gets base + 2.
juce::int32 QX41AudioProcessor::getPluginIDForMainBusConfig (const juce::AudioChannelSet&,
                                                            const juce::AudioChannelSet& mainOutputLayout,
                                                            bool idForAudioSuite) const
{
    const auto base = (juce::int32) (idForAudioSuite ? ModuleIdentity::aax::audioSuiteIdBase
                                                     : ModuleIdentity::aax::nativeIdBase);

    if (mainOutputLayout == juce::AudioChannelSet::mono())
        return base + 1;

    if (mainOutputLayout == juce::AudioChannelSet::stereo())
        return base;

    return base + 2;
}

void QX41AudioProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &arpeggiator)
        return;

    // Raised before the message is sent, so the flag is already set when listeners are told.
    arpeggiator.gridChanged = true;
    sendChangeMessage();
}

juce::AudioProcessorEditor* QX41AudioProcessor::createEditor()
{
    return new QX41ProcessorEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QX41AudioProcessor();
}
