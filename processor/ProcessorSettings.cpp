/*
 * Moves the drum notes, sequencer keys, play options and window look between the settings store
 * and the processor's members. Loading passes the notes and play modes through the setters, which
 * keep the processor's own copy and hand the value on to the synths, their voices or the
 * arpeggiator. Saving reads the processor's copies back and writes the groups chosen by a bit
 * mask, under the same key names that loading uses.
 */
#include "QX41AudioProcessor.h"

#include "ClapVoice.h"
#include "ParameterTable.h"
#include "SharedData.h"

using VeldrimarkMarlith::ClapVoice;

namespace
{
    // Indexed by drum, like the stems that form the keys. A larger numDrums without more entries
    // here would give the added drums note 0.
    constexpr int defaultDrumNotes[QX41AudioProcessor::numDrums] { 60, 62, 64, 65, 67 };
}

void QX41AudioProcessor::setDrumNote (int drum, int note)
{
    // Three holders must agree on the note: this map feeds saving and MIDI export, the synth
    // answers to it, and the arpeggiator keeps its own copy. Changing one alone would let the
    // sequencer and the drum drift apart.
    noteMap[(size_t) drum].store (note, std::memory_order_relaxed);

    if (synths[(size_t) drum] != nullptr)
        synths[(size_t) drum]->setNoteNumber (note);

    arpeggiator.notes[(size_t) drum].store (note, std::memory_order_relaxed);
}

void QX41AudioProcessor::applyGlobalSettings()
{
    settingsStore.loadGlobalSettings();
    leftHandedMouse = settingsStore.getGlobalBool ("VK-LHMouse", false);
    guiAcceleration = settingsStore.getGlobalBool ("VK-AccelerateGUI", false);

    // Has to come before the product getters below, which read what it loads.
    settingsStore.loadProductSettings();

    for (int d = 0; d < numDrums; ++d)
        setDrumNote (d, settingsStore.getProductInt (juce::String (ParameterTable::drumStems[(size_t) d]) + "Note", defaultDrumNotes[d]));

    sequencerStartNote = settingsStore.getProductInt ("StartNote", 72);
    sequencerStopNote = settingsStore.getProductInt ("StopNote", 74);
    startWithKey = settingsStore.getProductBool ("StartWithKey", false);
    detectNoteOff = settingsStore.getProductBool ("DetectNoteOff", false);
    arpReset = settingsStore.getProductBool ("ArpReset", true);
    setVelocityEnabled (settingsStore.getProductBool ("Velocity", true) ? 1.0 : 0.0);
    setDynamicMode (settingsStore.getProductInt ("Dynamic", 0));
    setOneShot (settingsStore.getProductBool ("OneShot", true));

    // Out-of-range values are pulled to the nearest limit, so a stored 3.0 gives a scale of 2.0.
    windowScale = juce::jlimit (0.5, 2.0, settingsStore.getProductDouble ("WindowSize", 1.0));
    brightness = (float) juce::jlimit (-0.5, 0.5, settingsStore.getProductDouble ("Brightness", 0.0));
    contrast = (float) juce::jlimit (-0.5, 0.5, settingsStore.getProductDouble ("Contrast", 0.0));

    // With both values at zero the shared images are left as they are.
    if ((brightness != 0.0f || contrast != 0.0f) && sharedImages != nullptr)
        sharedImages->setBrightnessAndContrast (brightness, contrast, nullptr);
}

bool QX41AudioProcessor::saveGlobalSettings (int keys)
{
    // Every other instance keeps its own copy of these values, read when it started; writing
    // only the keys an action changed keeps it from saving its stale copy over the others'.
    return settingsStore.changeProductSettings ([this, keys]
    {
        auto& store = settingsStore;

        if ((keys & windowSizeKey) != 0)
            store.setProductDouble ("WindowSize", juce::jlimit (0.5, 2.0, windowScale));

        // One shared bit is enough to write the whole group, so changing a single note also stores
        // the other notes and play options.
        if ((keys & playOptionKeys) != 0)
        {
            for (int d = 0; d < numDrums; ++d)
                store.setProductInt (juce::String (ParameterTable::drumStems[(size_t) d]) + "Note", noteMap[(size_t) d].load());

            store.setProductInt ("StartNote", sequencerStartNote.load());
            store.setProductInt ("StopNote", sequencerStopNote.load());
            store.setProductInt ("StartWithKey", startWithKey.load() ? 1 : 0);
            store.setProductInt ("DetectNoteOff", detectNoteOff.load() ? 1 : 0);
            store.setProductInt ("ArpReset", arpReset.load() ? 1 : 0);
            store.setProductInt ("Velocity", velocityEnabled.load() ? 1 : 0);
            store.setProductInt ("Dynamic", dynamicMode.load());
            store.setProductInt ("OneShot", oneShot.load() ? 1 : 0);
        }

        if ((keys & brightnessKey) != 0)
            store.setProductDouble ("Brightness", brightness);

        if ((keys & contrastKey) != 0)
            store.setProductDouble ("Contrast", contrast);
    });
}

void QX41AudioProcessor::setVelocityEnabled (double newValue)
{
    const auto enabled = newValue != 0.0;
    velocityEnabled = enabled;

    // Reaches only voices that exist now; one added later keeps its initial false until this runs
    // again.
    for (auto& synth : synths)
        if (synth != nullptr)
            synth->forEachVoice<ClapVoice> ([enabled] (auto& voice) { voice.velocityEnabled.store (enabled, std::memory_order_relaxed); });
}

void QX41AudioProcessor::setDynamicMode (int mode)
{
    dynamicMode = mode;

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->forEachVoice<ClapVoice> ([mode] (auto& voice) { voice.dynamicMode.store (mode, std::memory_order_relaxed); });
}

void QX41AudioProcessor::setOneShot (bool newValue)
{
    oneShot = newValue;

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->forEachVoice<ClapVoice> ([newValue] (auto& voice) { voice.oneShot.store (newValue, std::memory_order_relaxed); });
}
