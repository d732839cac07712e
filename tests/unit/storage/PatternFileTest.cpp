// Pattern files: the rhythm alone (grid, step count, triplet, rate), written whole whatever
// the step count, and read from any element that carries those attributes.
#include "StorageTestSupport.h"

using namespace qx41test::storage;

namespace
{
    // Builds the attribute names in the order the file is expected to have them. StringArray
    // equality depends on order, so the steps form the outer loop: the rows of step 0 come first,
    // starting with KickStep0, then those of step 1. Five rows give 160 step names, followed by
    // the three rhythm settings.
    juce::StringArray patternAttributeNames()
    {
        juce::StringArray names;

        for (int step = 0; step < 32; ++step)
            for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
                names.add (stepKey (row, step));

        names.addArray (juce::StringArray { "SequencerSteps", "StepperTriplet", "CurrentRate" });
        return names;
    }

    /** What a pattern may not touch: parameters, random rows, power, Filter, the sequencer's
        own step count, the preset and the locks. */
    struct NonRhythm
    {
        // Copies the values at construction, reading atomics through load(), so the snapshot stays
        // fixed while the processor changes. It has to be taken after the setup and before the
        // read under test.
        explicit NonRhythm (QX41AudioProcessor& p)
        {
            for (auto* parameter : p.params)
                values.push_back (parameter->getValue());

            for (auto& flag : p.arpeggiator.randomRow)
                randomRows.push_back (flag.load());

            power = p.sequencerPower.load();
            filter = p.filterOn.load();
            // The editor's count, p.stepCount, is left out of the snapshot because reading a
            // pattern does change it.
            engineSteps = p.arpeggiator.stepCount.load();
            preset = p.getCurrentPreset();
        }

        // Floats are compared exactly: a parameter nobody touched returns the same value again, so
        // no tolerance is needed.
        bool operator== (const NonRhythm& other) const
        {
            return values == other.values && randomRows == other.randomRows && power == other.power
                && filter == other.filter && engineSteps == other.engineSteps && preset == other.preset;
        }

        std::vector<float> values;
        std::vector<bool> randomRows;
        bool power = false, filter = false;
        int engineSteps = 0;
        juce::String preset;
    };
}

TEST (PatternFile, HoldsAllThirtyTwoStepsOfEveryRowWhateverTheStepCount)
{
    const ScratchFolder scratch;
    const auto file = scratch / "Sixteen.ptr";

    auto source = makeProcessor();
    setDistinctiveSound (*source, 30, Rhythm { 16, 1, true, false, false });
    // writePatternFile returns an empty string on success. ASSERT ends the test on failure, since
    // the checks below need the file.
    ASSERT_EQ (source->writePatternFile (file.getFullPathName()), "");

    const auto text = readText (file);
    EXPECT_TRUE (text.startsWith (juce::String (xmlHeader) + "\r\n")) << text.substring (0, 60);
    // containsAnyOf looks for single characters, so once the complete pairs are removed, a lone CR
    // or a lone LF is enough to fail.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";

    const auto element = juce::XmlDocument::parse (file);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), patternTag);
    EXPECT_EQ (attributeNames (*element), patternAttributeNames());

    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        for (int step = 0; step < 32; ++step)
            EXPECT_EQ (element->getStringAttribute (stepKey (row, step)), source->arpeggiator.getStep (row, step) ? "1" : "0") << stepKey (row, step);

    EXPECT_EQ (element->getStringAttribute ("SequencerSteps"), "16");
    EXPECT_EQ (element->getStringAttribute ("StepperTriplet"), "1");
    EXPECT_EQ (element->getStringAttribute ("CurrentRate"), "1");

    // Read back into an instance with another rhythm: the whole grid returns, steps 17..32 too.
    auto p = makeProcessor();
    // The target differs from the file in each rhythm setting (32 steps against 16, rate 4 against
    // 1, triplet off against on), so a setting that the read skipped would show up below.
    setDistinctiveSound (*p, 31, Rhythm { 32, 4, false, true, true });
    const NonRhythm untouched (*p);
    ChangeCounter changes (*p);

    p->readPatternFile (file.getFullPathName());

    EXPECT_EQ (gridOf (*p), gridOf (*source));
    EXPECT_EQ (p->stepCount.load(), 16);
    EXPECT_TRUE (p->triplet.load());
    EXPECT_EQ (p->rateIndex.load(), 1);
    // The editor's count has become 16 by now, while arpeggiator.stepCount, which is part of the
    // snapshot, must still hold its old value.
    EXPECT_TRUE (NonRhythm (*p) == untouched) << "a pattern sets only the rhythm and the editor's step count";
    // Reading a pattern sends no change notification, whereas a successful preset read delivers
    // one.
    EXPECT_EQ (changes.delivered(), 0);
}

TEST (PatternFile, StepCountRateAndTripletAreReadIntoTheirRanges)
{
    struct Case { const char* steps; const char* rate; const char* triplet; int expectedSteps; int expectedRate; bool expectedTriplet; };
    // A nullptr leaves the attribute out, while "" writes it empty. Steps are limited to 1..32 and
    // the rate to 0..5, so "40" becomes 32 and "7" becomes 5. Missing values give 32, 2 and false.
    // "lots" gives 32 and not 1, so text without a number counts as missing rather than as a 0
    // raised to the minimum.
    const Case cases[] {
        { nullptr, nullptr, nullptr, 32, 2, false },
        { "8", "0", "1", 8, 0, true },
        { "0", "7", "0", 1, 5, false },
        { "-4", "-2", nullptr, 1, 0, false },
        { "40", "5", "1", 32, 5, true },
        { "lots", "3", "1", 32, 3, true },
        { "", nullptr, "1", 32, 2, true },
    };

    const ScratchFolder scratch;
    auto p = makeProcessor();

    for (const auto& c : cases)
    {
        // No case expects 9 steps or rate 4, and the triplet starts as the opposite of the
        // expected value, so a read that leaves a setting alone cannot pass.
        p->stepCount = 9;
        p->rateIndex = 4;
        p->triplet = ! c.expectedTriplet;

        auto element = settingsElement ({ { "KickStep3", "1" }, { "CymbalStep31", "1" } }, patternTag);

        if (c.steps != nullptr)    element->setAttribute ("SequencerSteps", c.steps);
        if (c.rate != nullptr)     element->setAttribute ("CurrentRate", c.rate);
        if (c.triplet != nullptr)  element->setAttribute ("StepperTriplet", c.triplet);

        const auto file = scratch / "Case.ptr";
        writeBytes (file, asFileText (*element));
        p->readPatternFile (file.getFullPathName());

        // The null checks are required: appending a null char pointer to a std::string is
        // undefined behaviour.
        const auto what = std::string ("steps ") + (c.steps ? c.steps : "missing") + ", rate " + (c.rate ? c.rate : "missing");
        EXPECT_EQ (p->stepCount.load(), c.expectedSteps) << what;
        EXPECT_EQ (p->rateIndex.load(), c.expectedRate) << what;
        EXPECT_EQ (p->triplet.load(), c.expectedTriplet) << what;

        // The grid is flat, indexed by row * 32 + step. KickStep3 is row 0, so index 3;
        // CymbalStep31 is row 4, so 4 * 32 + 31 = 159, the last cell.
        auto expectedGrid = std::vector<bool> (5 * 32, false);
        expectedGrid[3] = true;
        expectedGrid[4 * 32 + 31] = true;
        EXPECT_EQ (gridOf (*p), expectedGrid) << what << ": steps missing from the file are cleared";
    }
}

// Neither the element's tag nor the file extension decides what is read. The preset also stores
// power and Filter, both off in the source and on in the target, so the snapshot comparison would
// reveal a reader that applied more than the rhythm.
TEST (PatternFile, APresetFileReadAsAPatternGivesOnlyItsRhythm)
{
    const ScratchFolder scratch;
    const auto file = scratch / "Sound.vkp";

    auto source = makeProcessor();
    setDistinctiveSound (*source, 32, Rhythm { 20, 5, true, false, false });
    ASSERT_EQ (source->writePresetFile (file.getFullPathName()), "");

    auto p = makeProcessor();
    setDistinctiveSound (*p, 33, Rhythm { 32, 2, false, true, true });
    const NonRhythm untouched (*p);

    p->readPatternFile (file.getFullPathName());

    EXPECT_EQ (gridOf (*p), gridOf (*source));
    EXPECT_EQ (p->stepCount.load(), 20);
    EXPECT_TRUE (p->triplet.load());
    EXPECT_EQ (p->rateIndex.load(), 5);
    EXPECT_TRUE (NonRhythm (*p) == untouched);
}

TEST (PatternFile, FilesThatDoNotParseChangeNothing)
{
    const ScratchFolder scratch;
    auto p = makeProcessor();
    setDistinctiveSound (*p, 34);
    const auto before = observe (*p);

    // Missing.ptr is deliberately not created, while the other absolute paths below exist as files
    // or as a folder.
    writeBytes (scratch / "Empty.ptr", {});
    writeBytes (scratch / "Text.ptr", "just some words");
    writeBytes (scratch / "Broken.ptr", juce::String (xmlHeader) + "\r\n<QX-41_PATTERN KickStep0=\"1/>");
    (scratch / "Folder.ptr").createDirectory();

    const juce::String paths[] {
        (scratch / "Missing.ptr").getFullPathName(),
        (scratch / "Empty.ptr").getFullPathName(),
        (scratch / "Text.ptr").getFullPathName(),
        (scratch / "Broken.ptr").getFullPathName(),
        (scratch / "Folder.ptr").getFullPathName(),
        "Relative.ptr",
        {},
    };

    for (const auto& path : paths)
    {
        p->readPatternFile (path);
        // The test uses no result from readPatternFile, so failure is judged by the state alone.
        // That includes the current preset, which a failed pattern read leaves as it was.
        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << path;
    }
}

TEST (PatternFile, ACutOffPatternIsNotRead)
{
    // Half a pattern must not set the steps that survive and clear all the others.
    const ScratchFolder scratch;
    auto source = makeProcessor();
    setDistinctiveSound (*source, 35);
    const auto written = scratch / "Whole.ptr";
    ASSERT_EQ (source->writePatternFile (written.getFullPathName()), "");
    const auto text = readText (written);

    auto p = makeProcessor();
    setDistinctiveSound (*p, 36);
    const auto before = observe (*p);

    // Cuts directly behind the tag name, which leaves an opened element with no attributes and no
    // end.
    const auto afterTag = text.indexOf (patternTag) + (int) strlen (patternTag);
    // Goes to the middle of the text, finds the next quote and then the one after it, and cuts
    // behind that. If the middle falls inside an attribute name, those two quotes enclose its
    // value and the cut leaves whole attributes.
    const auto afterSomeSteps = text.indexOf (text.indexOf (text.length() / 2, "\"") + 1, "\"") + 1;

    for (auto length : { afterTag, afterSomeSteps })
    {
        const auto file = scratch / "Cut.ptr";
        writeBytes (file, text.substring (0, length));
        p->readPatternFile (file.getFullPathName());

        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << "file ending \"" << text.substring (length - 20, length) << "\"";
        // Puts the sound back, so that a failure at the first length does not also show up at the
        // second.
        p->applySettingsXml (before.element.get(), false);
    }
}
