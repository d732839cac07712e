// The settings element that carries a whole sound: what it holds, how each attribute is read
// back (ranges, fallbacks, non-finite values), and the difference between applying it as a
// state (everything) and as a preset (Bypass and the locked parameters stay).
#include "StorageTestSupport.h"

#include <cmath>
#include <limits>

using namespace qx41test::storage;

namespace
{
    enum class Route { state, preset };

    const char* nameOf (Route route)   { return route == Route::state ? "state" : "preset"; }

    /** Applies an element the way the host (state) or the preset browser (preset file) does. */
    void applyThrough (Route route, QX41AudioProcessor& p, const juce::XmlElement& element, const ScratchFolder& scratch)
    {
        if (route == Route::state)
        {
            // The state route stays in memory: the element is packed into JUCE's binary state
            // block and the scratch folder is not used.
            const auto block = asState (element);
            p.setStateInformation (block.getData(), (int) block.getSize());
            return;
        }

        // Each call replaces the file that the previous one left under this name, so a loop over
        // many cases needs no cleanup in between.
        const auto file = scratch / "Applied.vkp";
        writeBytes (file, asFileText (element));
        EXPECT_TRUE (p.readPresetFile (file.getFullPathName())) << "a signed preset file is applied";
    }
}

TEST (SettingsElement, HoldsEveryParameterTheWholeGridAndTheSequencerSettingsInOrder)
{
    auto p = makeProcessor();
    // The rhythm reads as 12 steps, rate 5, triplet on, power off and filter off; the last five
    // checks of this test expect exactly these as text.
    setDistinctiveSound (*p, 3, Rhythm { 12, 5, true, false, false });
    p->stepCount = 20;   // the editor's copy; the element carries the sequencer's
    // Neither the current preset nor the lock text belongs to the sound. Both are filled here so
    // that, if they were written into the element, the comparison of attribute names below would
    // fail.
    p->setCurrentPreset ("/somewhere/Current.vkp");
    p->parameterLockText = "Drive";

    const auto element = p->createSettingsXml();

    EXPECT_EQ (element->getTagName(), settingsTag);
    // Compares two ordered lists, so an attribute that is missing, extra or moved fails here.
    EXPECT_EQ (attributeNames (*element), settingsAttributeNames());

    // The comparison is exact, without a tolerance: the decimal text in the element must carry
    // enough digits for the same float to come back.
    for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
        EXPECT_EQ ((float) element->getDoubleAttribute (parameterKey (i)), p->params[(size_t) i]->getValue()) << parameterKey (i);

    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
    {
        for (int step = 0; step < 32; ++step)
            EXPECT_EQ (element->getStringAttribute (stepKey (row, step)), p->arpeggiator.getStep (row, step) ? "1" : "0") << stepKey (row, step);

        EXPECT_EQ (element->getStringAttribute (randomKey (row)), p->arpeggiator.randomRow[(size_t) row].load() ? "1" : "0");
    }

    EXPECT_EQ (element->getStringAttribute ("SequencerPower"), "0");
    EXPECT_EQ (element->getStringAttribute ("SequencerSteps"), "12");
    EXPECT_EQ (element->getStringAttribute ("StepperTriplet"), "1");
    EXPECT_EQ (element->getStringAttribute ("CurrentRate"), "5");
    EXPECT_EQ (element->getStringAttribute ("Filter"), "0");
}

TEST (SettingsElement, ParameterValuesAreClampedAndNonFiniteOnesFallBackToTheDefault)
{
    // The index is a position in the parameter list. Adding a multiple of five to a drum offset
    // reaches the same control of another drum: 10 + drumPitch is "Hi Hat 1 Pitch".
    struct Case { int index; const char* text; float expected; };
    // Two rules meet here. Text that gives a finite float is clamped to 0..1, so "2.5" becomes 1
    // and "-3" becomes 0. Text that gives no finite float yields the parameter's default instead
    // of an end of the range, so "1e300" gives 0.71 for the master gain. The largest float is
    // about 3.4e38, which is why 3.3e38 is clamped while 3.5e38 falls back.
    const Case cases[] {
        { QX41AudioProcessor::drumVolume, "0.25", 0.25f },
        { QX41AudioProcessor::drumPan, "2.5", 1.0f },
        { QX41AudioProcessor::drumPitch, "-3", 0.0f },
        { QX41AudioProcessor::drumDecay, "nan", 0.5f },
        { 5 + QX41AudioProcessor::drumPan, "-NaN", 0.5f },
        { QX41AudioProcessor::masterGainIndex, "1e300", 0.71f },
        { 5 + QX41AudioProcessor::drumPitch, "-1e300", 0.5f },
        { 5 + QX41AudioProcessor::drumDecay, "inf", 0.5f },
        { 10 + QX41AudioProcessor::drumPan, "-inf", 0.5f },
        { 10 + QX41AudioProcessor::drumPitch, "3.5e38", 0.5f },    // finite as a double, not as a float
        { 20 + QX41AudioProcessor::drumPan, "3.3e38", 1.0f },      // finite as a float: clamped
        { QX41AudioProcessor::filterCutoffIndex, "1e300", 1.0f },
        { QX41AudioProcessor::reverbIndex, "0.5", 0.5f },
    };

    const ScratchFolder scratch;
    auto p = makeProcessor();

    for (auto route : { Route::state, Route::preset })
    {
        for (const auto& c : cases)
        {
            // No case expects 0.3, so a parameter that the element failed to change cannot pass by
            // accident.
            p->params[(size_t) c.index]->setValue (0.3f);
            const auto element = settingsElement ({});
            element->setAttribute (parameterKey (c.index), c.text);

            applyThrough (route, *p, *element, scratch);

            const auto v = p->params[(size_t) c.index]->getValue();
            EXPECT_EQ (v, c.expected) << nameOf (route) << ": " << parameterKey (c.index) << "=\"" << c.text << "\"";
        }

        // The DSP follows the value that was set, never a non-finite one.
        EXPECT_NEAR (p->masterGain.getTarget(), 1.0f, 1.0e-4f) << nameOf (route);
        // The cutoff was given "1e300" above; a value that reached the filter as infinity would
        // show here even if the parameter itself looked right.
        EXPECT_TRUE (std::isfinite (p->masterFilter.getCutoffTarget())) << nameOf (route);
    }
}

TEST (SettingsElement, StepCountAndRateAreReadIntoTheirRanges)
{
    // A null pointer means the attribute is left out, which is a different case from an empty
    // text.
    struct Case { const char* steps; const char* rate; int expectedSteps; int expectedRate; };
    // Missing or unreadable text gives the fallback, 32 steps and rate 2, while a readable number
    // outside the range goes to the nearest end: "0" steps gives 1 and rate "9" gives 5. Blanks
    // around a number are accepted, but "12abc" counts as unreadable and gives 32, not 12.
    const Case cases[] {
        { nullptr, nullptr, 32, 2 },
        { "16", "0", 16, 0 },
        { " 7 ", "5", 7, 5 },
        { "1", "3", 1, 3 },
        { "32", "1", 32, 1 },
        { "0", "9", 1, 5 },
        { "-5", "-1", 1, 0 },
        { "33", "6", 32, 5 },
        { "999", "100", 32, 5 },
        { "", "4", 32, 4 },
        { "abc", nullptr, 32, 2 },
        { "12abc", nullptr, 32, 2 },
        { "x12", nullptr, 32, 2 },
    };

    const ScratchFolder scratch;
    auto p = makeProcessor();

    for (auto route : { Route::state, Route::preset })
    {
        for (const auto& c : cases)
        {
            // Nine is not an expected step count in any case, so a copy that was not written is
            // noticed.
            p->stepCount = 9;
            p->arpeggiator.stepCount = 9;
            p->rateIndex = 4;

            const auto element = settingsElement ({});

            if (c.steps != nullptr)  element->setAttribute ("SequencerSteps", c.steps);
            if (c.rate != nullptr)   element->setAttribute ("CurrentRate", c.rate);

            applyThrough (route, *p, *element, scratch);

            const auto what = std::string (nameOf (route)) + ": steps " + (c.steps ? c.steps : "missing")
                            + ", rate " + (c.rate ? c.rate : "missing");
            // The count lives in two places, one in the processor and one in the sequencer, and
            // applying an element must set both to the same value.
            EXPECT_EQ (p->stepCount.load(), c.expectedSteps) << what;
            EXPECT_EQ (p->arpeggiator.stepCount.load(), c.expectedSteps) << what;
            EXPECT_EQ (p->rateIndex.load(), c.expectedRate) << what;
        }
    }
}

TEST (SettingsElement, StepCountAndRateHandleSignsAndNumbersBeyondTheIntegerRange)
{
    // A number too large for an int must still clamp to its own end of the range, not wrap.
    struct Case { const char* steps; const char* rate; int expectedSteps; int expectedRate; };
    // The last case is chosen for 32-bit wrapping: 4294967312 is 2^32 + 16 and 4294967298 is 2^32
    // + 2, so a wrapped read would give the plausible values 16 and 2 instead of 32 and 5.
    // Likewise 3000000000 would wrap to a negative number and end up at the lower limit.
    const Case cases[] {
        { "+16", "2", 16, 2 },
        { "3000000000", "3000000000", 32, 5 },
        { "-3000000000", "-3000000000", 1, 0 },
        { "4294967312", "4294967298", 32, 5 },
    };

    auto p = makeProcessor();

    for (const auto& c : cases)
    {
        // None of the cases expects 9 steps or rate 4, so values left over from this setup cannot
        // pass.
        p->stepCount = 9;
        p->arpeggiator.stepCount = 9;
        p->rateIndex = 4;

        p->applySettingsXml (settingsElement ({ { "SequencerSteps", c.steps }, { "CurrentRate", c.rate } }).get(), false);

        EXPECT_EQ (p->stepCount.load(), c.expectedSteps) << "SequencerSteps=\"" << c.steps << "\"";
        EXPECT_EQ (p->arpeggiator.stepCount.load(), c.expectedSteps) << "SequencerSteps=\"" << c.steps << "\"";
        EXPECT_EQ (p->rateIndex.load(), c.expectedRate) << "CurrentRate=\"" << c.rate << "\"";
    }
}

TEST (SettingsElement, StateModeSetsEveryParameterPresetModeKeepsBypassAndTheLockedOnes)
{
    const int driveIndex = QX41AudioProcessor::driveIndex;
    const int hiHatPitch = 10 + QX41AudioProcessor::drumPitch;
    const int bypass = QX41AudioProcessor::bypassIndex;

    auto source = makeProcessor();
    setDistinctiveSound (*source, 1);
    const auto element = source->createSettingsXml();

    struct Case { bool presetMode; juce::StringArray locks; std::vector<int> kept; };
    // Each case lists the locks and then the indices that must keep the target's value. State mode
    // ignores the locks, so its list is empty. In the last case "HiHat1Pitch" is the stored key,
    // not the display name, so it locks nothing and only Drive and Bypass stay.
    const Case cases[] {
        { false, { "Drive", "Hi Hat 1 Pitch" }, {} },
        { true, {}, { bypass } },
        { true, { "Drive", "Hi Hat 1 Pitch" }, { bypass, driveIndex, hiHatPitch } },
        { true, { "Drive", "HiHat1Pitch" }, { bypass, driveIndex } },   // locks hold display names
    };

    for (const auto& c : cases)
    {
        auto target = makeProcessor();
        setDistinctiveSound (*target, 2);
        // setDistinctiveSound turns Bypass on for every seed. It is switched off in the target so
        // that source and target differ here too, and a kept value can be told from an applied
        // one.
        target->params[(size_t) bypass]->setValue (0.0f);
        target->lockedParameters = c.locks;
        target->parameterLockText = c.locks.joinIntoString ("|");
        target->setCurrentPreset ("/somewhere/Kept.vkp");

        // Must be taken after the Bypass change above and before the element is applied, because
        // kept parameters are compared with these values.
        std::vector<float> before;

        for (auto* parameter : target->params)
            before.push_back (parameter->getValue());

        ASSERT_TRUE (target->applySettingsXml (element.get(), c.presetMode));

        const auto what = std::string (c.presetMode ? "preset mode" : "state mode") + ", locked: "
                        + c.locks.joinIntoString (", ").toStdString();

        for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
        {
            const auto kept = std::find (c.kept.begin(), c.kept.end(), i) != c.kept.end();
            const auto expected = kept ? before[(size_t) i] : source->params[(size_t) i]->getValue();
            // Guards the test itself: if both processors held the same value, kept and applied
            // would look alike. Seeds 1 and 2 differ for each parameter, and Bypass differs
            // through the line that clears it.
            ASSERT_NE (before[(size_t) i], source->params[(size_t) i]->getValue()) << parameterKey (i);
            EXPECT_EQ (target->params[(size_t) i]->getValue(), expected) << what << ": " << parameterKey (i);
        }

        // The atomic switch must follow the parameter: state mode takes over the source's 1,
        // preset mode keeps the target's 0.
        EXPECT_EQ (target->bypass.load(), ! c.presetMode) << what;
        EXPECT_EQ (gridOf (*target), gridOf (*source)) << what;

        // Applying never touches the current preset or the lock members.
        EXPECT_EQ (target->lockedParameters, c.locks) << what;
        EXPECT_EQ (target->parameterLockText, c.locks.joinIntoString ("|")) << what;
        EXPECT_EQ (target->getCurrentPreset(), "/somewhere/Kept.vkp") << what;
    }
}

TEST (SettingsElement, ElementsWithAnotherTagChangeNothingAndSendNoMessage)
{
    auto source = makeProcessor();
    setDistinctiveSound (*source, 4);
    const auto ours = source->createSettingsXml();

    // Copies the full settings content and changes nothing but the tag, so a refusal can only come
    // from the tag.
    auto renamed = [&ours] (const char* tag)
    {
        auto copy = std::make_unique<juce::XmlElement> (*ours);
        copy->setTagName (tag);
        return copy;
    };

    auto p = makeProcessor();
    setDistinctiveSound (*p, 5);
    // Created after the sound is set up, because its constructor drains pending messages and
    // starts from zero; anything counted later comes from the calls below.
    ChangeCounter changes (*p);
    const auto before = observe (*p);

    struct Case { const char* what; std::unique_ptr<juce::XmlElement> element; };
    // The tag must match exactly, including case and length, and it must be the root's: settings
    // wrapped in another element are refused as well.
    Case cases[] {
        { "no element", nullptr },
        { "pattern tag", renamed (patternTag) },
        { "FOO", renamed ("FOO") },
        { "lower-case tag", renamed ("qx-41_settings") },
        { "longer tag", renamed ("QX-41_SETTINGS_OLD") },
        { "settings as a child", [&ours] { auto outer = std::make_unique<juce::XmlElement> ("WRAPPER"); outer->addChildElement (new juce::XmlElement (*ours)); return outer; }() },
    };

    // Here the variable is the preset-mode flag itself, so each element is tried as a state and as
    // a preset.
    for (auto route : { false, true })
    {
        for (const auto& c : cases)
        {
            // Cleared before each call, so that a true value afterwards can only come from that
            // call.
            p->arpeggiator.gridChanged = false;
            EXPECT_FALSE (p->applySettingsXml (c.element.get(), route)) << c.what;
            EXPECT_EQ (differenceBetween (before, observe (*p)), "") << c.what;
            EXPECT_FALSE (p->arpeggiator.gridChanged.load()) << c.what;
        }
    }

    // Checked once for all the refused calls together; delivered() first runs the message loop, so
    // a message still in the queue would be counted.
    EXPECT_EQ (changes.delivered(), 0);

    // The same content under our own tag is applied and announced.
    EXPECT_TRUE (p->applySettingsXml (ours.get(), false));
    // The last refused case left this flag false, so it was this call that raised it.
    EXPECT_TRUE (p->arpeggiator.gridChanged.load());
    EXPECT_EQ (changes.delivered(), 1);
    // Passing false makes the attribute order count, so the round trip must reproduce names,
    // values and order.
    EXPECT_TRUE (p->createSettingsXml()->isEquivalentTo (ours.get(), false));
}

TEST (SettingsElement, StepLengthForEachRateAndTriplet)
{
    struct Case { int rate; bool triplet; double expected; };
    // A straight step is a bar halved once per rate, and a triplet step is two thirds of that:
    // rate 1 gives 0.5 and 0.5 * 2 / 3 = 1/3, rate 5 gives 1/32 and 1/48. The 0.7 passed in
    // matches no valid length, so getting it back proves that an invalid rate returns the third
    // argument.
    const Case cases[] {
        { 0, false, 1.0 },   { 0, true, 1.0 },     // a bar has no triplet form
        { 1, false, 0.5 },   { 1, true, 1.0 / 3.0 },
        { 2, false, 0.25 },  { 2, true, 1.0 / 6.0 },
        { 3, false, 0.125 }, { 3, true, 1.0 / 12.0 },
        { 4, false, 0.0625 }, { 4, true, 1.0 / 24.0 },
        { 5, false, 0.03125 }, { 5, true, 1.0 / 48.0 },
        { -1, false, 0.7 },  { 6, true, 0.7 },      // invalid: unchanged
    };

    for (const auto& c : cases)
        EXPECT_NEAR (QX41AudioProcessor::stepFactorFor (c.rate, c.triplet, 0.7), c.expected, 1.0e-8)
            << "rate " << c.rate << (c.triplet ? " triplet" : "");
}
