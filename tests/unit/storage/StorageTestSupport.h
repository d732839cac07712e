/*
 * Builds processors with known sounds, turns settings elements into the forms the product stores,
 * and compares what a processor holds before and after. A typical test fills a processor with
 * setDistinctiveSound, takes an Observed snapshot, feeds in an element as a state block or a file,
 * and asks differenceBetween what changed. The key functions derive attribute names from
 * ParameterTable, so the tests and the table share one source for names. ChangeCounter runs the
 * message loop to count change messages, so it has to be used on the message thread.
 */
#pragma once

// Shared helpers for the tests of the sound's storage: the settings element, the host state,
// the clipboard text, preset files and pattern files.
#include "ParameterTable.h"
#include "QX41AudioProcessor.h"
#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx41test::storage
{
    using qx41test::createUniqueFile;
    using qx41test::ScratchFolder;

    inline constexpr const char* settingsTag = "QX-41_SETTINGS";
    inline constexpr const char* patternTag = "QX-41_PATTERN";
    inline constexpr const char* xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    inline std::unique_ptr<QX41AudioProcessor> makeProcessor()
    {
        return std::make_unique<QX41AudioProcessor>();
    }

    /** The stored key of parameter i: its name without blanks. */
    inline juce::String parameterKey (int index)
    {
        // For example "Hi Hat 1 Pitch" becomes "HiHat1Pitch". Locks use the display name with its
        // blanks, so the two forms must not be mixed.
        return juce::String (ParameterTable::entries[(size_t) index].name).removeCharacters (" ");
    }

    inline float parameterDefault (int index)
    {
        return ParameterTable::entries[(size_t) index].defaultValue;
    }

    inline juce::String stepKey (int row, int step)
    {
        // Steps count from 0 and are not padded, so a row's keys end in "Step0" to "Step31".
        return juce::String (ParameterTable::drumStems[(size_t) row]) + "Step" + juce::String (step);
    }

    inline juce::String randomKey (int row)
    {
        return juce::String (ParameterTable::drumStems[(size_t) row]) + "Random";
    }

    /** The attribute names of a settings element in the order the product writes them. */
    inline juce::StringArray settingsAttributeNames()
    {
        juce::StringArray names;

        for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
            names.add (parameterKey (i));

        // The step is the outer loop: the keys of all drums for step 0 come before any key for
        // step 1. Swapping the loops would keep the same names but break the order that the tests
        // compare.
        for (int step = 0; step < 32; ++step)
            for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
                names.add (stepKey (row, step));

        for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
            names.add (randomKey (row));

        names.addArray (juce::StringArray { "SequencerPower", "SequencerSteps", "StepperTriplet", "CurrentRate", "Filter" });
        return names;
    }

    inline juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }

    /** The rhythm settings a test chooses for a sound. */
    struct Rhythm
    {
        int steps = 32;
        int rate = 3;
        bool triplet = false;
        bool power = true;
        bool filter = true;
    };

    /** Gives everything the sound holds a value unlike the construction values and unlike the
        values given for another seed: all 32 parameters (Bypass on), the grid, the random
        rows and the rhythm settings (both step-count copies). */
    inline void setDistinctiveSound (QX41AudioProcessor& p, int seed, const Rhythm& rhythm)
    {
        // The remainder runs from 0 to 22, so values lie between 0.05 and about 0.91 and are never
        // clamped. Seed 1 gives parameter 0 the value 0.05 + 0.9 * 5 / 23, about 0.246. Because 23
        // is prime, two seeds less than 23 apart differ in every parameter set here. The loop
        // stops before the last index, which is left for Bypass.
        for (int i = 0; i < QX41AudioProcessor::numParameters - 1; ++i)
            p.params[(size_t) i]->setValue (0.05f + 0.9f * (float) ((7 * i + 5 * seed) % 23) / 23.0f);

        p.params[(size_t) QX41AudioProcessor::bypassIndex]->setValue (1.0f);

        for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        {
            // Turns on every third step of a row, shifted by the seed: in row 0, step 1 is on for
            // seed 1 (0 + 2 + 1 = 3) and off for seed 2. Seeds that differ by a multiple of three
            // share a grid, so pick others when the grids must differ.
            for (int step = 0; step < 32; ++step)
                p.arpeggiator.setStep (row, step, (row + 2 * step + seed) % 3 == 0);

            p.arpeggiator.randomRow[(size_t) row] = (row + seed) % 2 == 0;
        }

        p.sequencerPower = rhythm.power;
        // Both copies must be set, because the settings element carries the sequencer's and not
        // the processor's.
        p.stepCount = rhythm.steps;
        p.arpeggiator.stepCount = rhythm.steps;
        p.triplet = rhythm.triplet;
        p.rateIndex = rhythm.rate;
        p.filterOn = rhythm.filter;
    }

    inline void setDistinctiveSound (QX41AudioProcessor& p, int seed)
    {
        // Seed 4 gives 15 steps, rate 5 and no triplet; seed 5 gives 16 steps, rate 0 and triplet.
        // For seeds from 0 up, the count stays within 11..17 and the rate within 0..5, so both are
        // valid as stored values.
        setDistinctiveSound (p, seed, Rhythm { 11 + seed % 7, (seed + 1) % 6, seed % 2 == 1, false, false });
    }

    /** Everything the storage reads and writes, taken from a processor. */
    struct Observed
    {
        // Owned by the snapshot and not tied to the processor, so later changes to the sound do
        // not alter it. It also makes the struct movable but not copyable.
        std::unique_ptr<juce::XmlElement> element;
        // Kept beside the element, which holds only the sequencer's count; a change to this copy
        // alone would otherwise go unseen.
        int processorSteps = 0;
        int engineSteps = 0;
        juce::String preset;
        juce::StringArray locks;
        juce::String lockText;
        bool bypass = false;
        float masterGainTarget = 0.0f;
    };

    inline Observed observe (QX41AudioProcessor& p)
    {
        Observed o;
        o.element = p.createSettingsXml();
        o.processorSteps = p.stepCount.load();
        o.engineSteps = p.arpeggiator.stepCount.load();
        o.preset = p.getCurrentPreset();
        o.locks = p.lockedParameters;
        o.lockText = p.parameterLockText;
        o.bypass = p.bypass.load();
        o.masterGainTarget = p.masterGain.getTarget();
        return o;
    }

    /** Empty when both observations agree, otherwise the first difference. */
    inline std::string differenceBetween (const Observed& a, const Observed& b)
    {
        // Goes by name so that the message can say which attribute changed and how. An attribute
        // missing from b reads as empty text and is reported as having become empty. Both elements
        // must exist.
        for (int i = 0; i < a.element->getNumAttributes(); ++i)
        {
            const auto name = a.element->getAttributeName (i);

            if (a.element->getAttributeValue (i) != b.element->getStringAttribute (name))
                return (name + " " + a.element->getAttributeValue (i) + " became " + b.element->getStringAttribute (name)).toStdString();
        }

        // Catches what the loop cannot see: attributes that only b has, or the same ones in
        // another order.
        if (! a.element->isEquivalentTo (b.element.get(), false))
            return "the attribute lists differ";

        if (a.processorSteps != b.processorSteps)  return "the processor's step count changed";
        if (a.engineSteps != b.engineSteps)        return "the sequencer's step count changed";
        if (a.preset != b.preset)                  return "the current preset changed to " + b.preset.toStdString();
        if (a.locks != b.locks)                    return "the locked parameters changed";
        if (a.lockText != b.lockText)              return "the lock text changed";
        if (a.bypass != b.bypass)                  return "the bypass switch changed";
        if (a.masterGainTarget != b.masterGainTarget) return "the master gain changed";
        return {};
    }

    /** Counts the change messages a broadcaster delivers. */
    struct ChangeCounter : juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b)
        {
            // Messages sent before the counter existed may still be queued. They are delivered and
            // then discarded by the reset, so counting starts clean.
            broadcaster.addChangeListener (this);
            deliver();
            count = 0;
        }

        // The broadcaster is held by reference and used here, so it must outlive the counter;
        // declaring the counter after the processor ensures that.
        ~ChangeCounter() override   { broadcaster.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }

        /** Delivers pending messages, then returns how many arrived since the last call. */
        int delivered()
        {
            deliver();
            const auto n = count;
            count = 0;
            return n;
        }

        // Change messages arrive asynchronously, so nothing is counted until the message loop
        // runs. It runs for 50 ms, which each call to delivered() also costs. JUCE merges messages
        // still pending from one broadcaster, so several quick changes can count as one.
        static void deliver()   { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };

    inline juce::File productDataFolder()
    {
        return documentsFolder().getChildFile ("Veldrimark/Presets/QX-41");
    }

    inline juce::String readText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        // The result is not checked: a file that does not exist reads as an empty string, just
        // like an empty file.
        file.loadFileAsData (bytes);
        return bytes.toString();
    }

    inline void writeBytes (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        // Writes the UTF-8 bytes as they are, with no line-ending conversion and no terminator.
        // JUCE deletes the file when given no bytes, so an empty text leaves no file behind.
        file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** The element as a file in the format the product writes (header, "\r\n"). */
    inline juce::String asFileText (const juce::XmlElement& element)
    {
        return element.toString();
    }

    inline juce::MemoryBlock asState (const juce::XmlElement& element)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (element, block);
        return block;
    }

    inline std::unique_ptr<juce::XmlElement> stateElementOf (QX41AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        // Null when the block does not hold XML in JUCE's binary form, so callers should check
        // before using it.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    /** A settings element with only the given attributes. */
    inline std::unique_ptr<juce::XmlElement> settingsElement (std::initializer_list<std::pair<const char*, const char*>> attributes,
                                                              const char* tag = settingsTag)
    {
        auto element = std::make_unique<juce::XmlElement> (tag);

        // Attributes are added in list order, and a repeated name keeps its place but takes the
        // later value.
        for (const auto& [name, value] : attributes)
            element->setAttribute (juce::Identifier (name), value);

        return element;
    }

    inline std::vector<bool> gridOf (const QX41AudioProcessor& p)
    {
        std::vector<bool> grid;

        // Row by row, so the cell for a row and step is at row * 32 + step.
        for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
            for (int step = 0; step < 32; ++step)
                grid.push_back (p.arpeggiator.getStep (row, step));

        return grid;
    }
}
