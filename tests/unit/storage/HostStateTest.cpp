// The host state chunk: the settings element plus the current preset and the locked
// parameters. A state restores into a fresh instance attribute for attribute; missing
// attributes take their fallbacks; anything that is not a whole state of ours is ignored.
#include "StorageTestSupport.h"

using namespace qx41test::storage;

namespace
{
    void restore (QX41AudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock stateOf (QX41AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Builds the eight bytes in front of a chunk's text, marker then length, both little-endian as
    // writeInt stores them. The caller picks the values freely, so they need not match what
    // follows.
    juce::MemoryBlock binaryHeader (juce::uint32 magic, juce::uint32 length)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        return block;
    }

    constexpr juce::uint32 xmlMagic = 0x21324356;   // JUCE's marker of an XML state chunk
}

TEST (HostState, RestoresIntoAFreshInstanceAttributeForAttribute)
{
    // lockText is the text as stored and locks the names it should yield. Both are compared after
    // the restore because the processor keeps them separately.
    struct Case
    {
        int seed;
        Rhythm rhythm;
        const char* preset;
        const char* lockText;
        juce::StringArray locks;
    };

    // The last case has characters that XML must escape in its preset path, and a lock text with a
    // doubled and a trailing separator: "Drive||Kick Pan|" gives two names, while the text itself
    // comes back unchanged.
    const Case cases[] {
        { 1, { 16, 0, true, false, false }, "/presets/Deep Kick.vkp", "Drive|Reverb", { "Drive", "Reverb" } },
        { 2, { 1, 5, false, true, true }, "", "", {} },
        { 3, { 32, 2, true, true, false }, "Init", "Hi Hat 1 Pitch|Master Gain", { "Hi Hat 1 Pitch", "Master Gain" } },
        { 4, { 7, 4, false, false, true }, "C:\\Presets\\Odd name & <chars>.vkp", "Drive||Kick Pan|", { "Drive", "Kick Pan" } },
    };

    for (const auto& c : cases)
    {
        auto original = makeProcessor();
        setDistinctiveSound (*original, c.seed, c.rhythm);
        original->setCurrentPreset (c.preset);
        original->parameterLockText = c.lockText;
        original->lockedParameters = c.locks;

        const auto saved = stateOf (*original);

        auto restored = makeProcessor();
        // Makes sure the new instance differs from the original beforehand; otherwise the
        // comparisons below would pass even if restore did nothing.
        ASSERT_FALSE (restored->createSettingsXml()->isEquivalentTo (original->createSettingsXml().get(), false));
        // Attached after construction and before the restore, so it counts the messages of the
        // restore alone.
        ChangeCounter changes (*restored);
        restore (*restored, saved);

        const auto what = "seed " + std::to_string (c.seed);
        EXPECT_EQ (differenceBetween (observe (*original), observe (*restored)), "") << what;
        EXPECT_EQ (restored->lockedParameters, c.locks) << what;
        EXPECT_EQ (restored->parameterLockText, c.lockText) << what;
        EXPECT_EQ (restored->getCurrentPreset(), c.preset) << what;
        EXPECT_EQ (restored->bypass.load(), true) << what;
        EXPECT_EQ (restored->filterOn.load(), c.rhythm.filter) << what;
        EXPECT_EQ (restored->triplet.load(), c.rhythm.triplet) << what;
        EXPECT_EQ (restored->rateIndex.load(), c.rhythm.rate) << what;
        EXPECT_EQ (restored->sequencerPower.load(), c.rhythm.power) << what;
        // The step count is held by the processor and by the sequencer, and a restore has to bring
        // both up to date.
        EXPECT_EQ (restored->stepCount.load(), c.rhythm.steps) << what;
        EXPECT_EQ (restored->arpeggiator.stepCount.load(), c.rhythm.steps) << what;
        // One message for the whole restore, however many attributes it applies.
        EXPECT_EQ (changes.delivered(), 1) << what;

        // Saving again gives the same chunk, "Preset" and "ParameterLock" last.
        const auto element = stateElementOf (*restored);
        // Checked with ASSERT because the lines below dereference the pointer.
        ASSERT_NE (element, nullptr);
        auto names = settingsAttributeNames();
        names.addArray (juce::StringArray { "Preset", "ParameterLock" });
        EXPECT_EQ (attributeNames (*element), names) << what;
        EXPECT_TRUE (element->isEquivalentTo (stateElementOf (*original).get(), false)) << what;
        // Stricter than the comparison of elements: the chunks must match byte for byte.
        EXPECT_EQ (stateOf (*restored), saved) << what;
    }
}

TEST (HostState, RestoredLocksProtectParametersFromPresets)
{
    // Declared before everything that uses the folder, so it is destroyed last.
    const ScratchFolder scratch;
    auto source = makeProcessor();
    setDistinctiveSound (*source, 6);
    const auto presetFile = scratch / "Other.vkp";
    ASSERT_EQ (source->writePresetFile (presetFile.getFullPathName()), "");

    auto first = makeProcessor();
    setDistinctiveSound (*first, 7);
    first->lockedParameters = { "Drive", "Reverb" };
    first->parameterLockText = "Drive|Reverb";

    auto second = makeProcessor();
    // The locks reach this instance through the state chunk alone; nothing sets them on it
    // directly.
    restore (*second, stateOf (*first));
    ASSERT_TRUE (second->readPresetFile (presetFile.getFullPathName()));

    for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
    {
        // Bypass is not in the lock list, yet a preset must leave it as it was, so its value is
        // also expected from the restored state.
        const auto locked = i == QX41AudioProcessor::driveIndex || i == QX41AudioProcessor::reverbIndex
                         || i == QX41AudioProcessor::bypassIndex;
        // Both branches are lvalues of the same type, so this binds a reference and copies no
        // processor.
        const auto& expectedFrom = locked ? *first : *source;
        EXPECT_EQ (second->params[(size_t) i]->getValue(), expectedFrom.params[(size_t) i]->getValue()) << parameterKey (i);
    }
}

TEST (HostState, MissingAttributesTakeTheirFallbacks)
{
    auto p = makeProcessor();
    // Everything is moved away from the fallbacks first, so a value that a restore merely left
    // alone would fail below.
    setDistinctiveSound (*p, 8, Rhythm { 5, 4, true, true, false });
    p->setCurrentPreset ("/presets/Before.vkp");
    p->lockedParameters = { "Drive" };
    p->parameterLockText = "Drive";

    // An element of our own type without a single attribute: it counts as a state, and each value
    // has to come from its fallback.
    restore (*p, asState (*settingsElement ({})));

    for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
        EXPECT_EQ (p->params[(size_t) i]->getValue(), parameterDefault (i)) << parameterKey (i);

    // 5 rows of 32 steps. Missing steps are off; they do not bring back the default rhythm.
    EXPECT_EQ (gridOf (*p), std::vector<bool> (5 * 32, false)) << "every step off";

    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        EXPECT_FALSE (p->arpeggiator.randomRow[(size_t) row].load()) << randomKey (row);

    struct Expectation { const char* what; bool holds; };
    // The conditions are evaluated while the table is built, after the restore. The loop below
    // uses EXPECT, so one run reports every wrong fallback by name.
    const Expectation expectations[] {
        { "Bypass off", ! p->bypass.load() },
        { "SequencerPower off", ! p->sequencerPower.load() },
        { "SequencerSteps 32 (processor)", p->stepCount.load() == 32 },
        { "SequencerSteps 32 (sequencer)", p->arpeggiator.stepCount.load() == 32 },
        { "StepperTriplet off", ! p->triplet.load() },
        { "CurrentRate 2", p->rateIndex.load() == 2 },
        { "Filter on", p->filterOn.load() },
        { "Preset empty", p->getCurrentPreset().isEmpty() },
        { "ParameterLock: no locked parameters", p->lockedParameters.isEmpty() },
        { "ParameterLock: empty lock text", p->parameterLockText.isEmpty() },
        { "master gain at unity", std::abs (p->masterGain.getTarget() - 1.0f) < 1.0e-4f },
    };

    for (const auto& e : expectations)
        EXPECT_TRUE (e.holds) << e.what;
}

TEST (HostState, DataThatIsNotOneOfOurStatesChangesNothing)
{
    auto p = makeProcessor();
    setDistinctiveSound (*p, 9);
    p->setCurrentPreset ("/presets/Kept.vkp");
    p->lockedParameters = { "Reverb" };
    p->parameterLockText = "Reverb";
    ChangeCounter changes (*p);
    const auto before = observe (*p);

    auto pattern = settingsElement ({ { "KickStep0", "1" }, { "SequencerSteps", "8" }, { "CurrentRate", "1" } }, patternTag);
    // A full copy of valid settings in which the tag alone is changed, so nothing but the tag can
    // be the reason for rejecting it.
    auto foreign = std::make_unique<juce::XmlElement> (*p->createSettingsXml());
    foreign->setTagName ("FOO");

    // MemoryBlock copies the 200 bytes while the temporary string still exists; the XML text must
    // be at least that long.
    std::vector<std::pair<std::string, juce::MemoryBlock>> blobs {
        { "pattern element", asState (*pattern) },
        { "FOO element with our attributes", asState (*foreign) },
        { "bare FOO", asState (juce::XmlElement ("FOO")) },
        { "settings as XML text, not the binary chunk", juce::MemoryBlock (asFileText (*p->createSettingsXml()).toRawUTF8(), 200) },
    };

    // Takes the block by value, so the header passed in is not altered. The text is added without
    // a terminating zero.
    auto withText = [] (juce::MemoryBlock block, const juce::String& text)
    {
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return block;
    };

    const juce::String goodText = juce::String (xmlHeader) + "<QX-41_SETTINGS KickVolume=\"0.1\"/>";
    // The length field promises 2,147,483,647 bytes, far more than follow, and the text breaks off
    // inside an attribute.
    blobs.push_back ({ "huge length field", withText (binaryHeader (xmlMagic, 0x7fffffff), "<QX-41_SETTINGS KickVolume=\"0.1") });
    // 0xffffffff is -1 when read as a signed int. The text is whole, so the length is the one
    // thing wrong.
    blobs.push_back ({ "negative length field", withText (binaryHeader (xmlMagic, 0xffffffffu), goodText) });
    blobs.push_back ({ "zero length field", withText (binaryHeader (xmlMagic, 0), goodText) });
    // The marker differs from the real one in its lowest byte, while length and text are valid.
    blobs.push_back ({ "wrong marker", withText (binaryHeader (0x21324357, (juce::uint32) goodText.length()), goodText) });
    blobs.push_back ({ "unmatched quote", withText (binaryHeader (xmlMagic, 40), "<QX-41_SETTINGS KickVolume=\"0.1/>") });
    blobs.push_back ({ "only the marker", binaryHeader (xmlMagic, 100) });

    juce::Random random (4141);

    // With a fixed seed the 80 blobs are the same on every run. Half are pure noise of 1 to 2,999
    // bytes; the others start with the real marker and a random length, which gets them past a
    // check of the marker alone.
    for (int i = 0; i < 40; ++i)
    {
        juce::MemoryBlock bytes ((size_t) random.nextInt ({ 1, 3000 }));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        blobs.push_back ({ "random bytes " + std::to_string (i), bytes });

        auto marked = binaryHeader (xmlMagic, (juce::uint32) random.nextInt());
        marked.append (bytes.getData(), bytes.getSize());
        blobs.push_back ({ "marker and random bytes " + std::to_string (i), marked });
    }

    for (const auto& [what, blob] : blobs)
    {
        // Each blob goes in twice, once through the call that reports success and once through the
        // host's own entry point. Comparing after each blob names the one that did damage.
        EXPECT_FALSE (p->restoreStateInformation (blob.getData(), (int) blob.getSize())) << what << " reported as restored";
        restore (*p, blob);
        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << what;
    }

    // A chunk starts with eight bytes of marker and length, so these sizes hold at most the header
    // and no text.
    for (int size = 0; size <= 8; ++size)
    {
        const auto chunk = stateOf (*p);
        EXPECT_FALSE (p->restoreStateInformation (chunk.getData(), size)) << "first " << size << " bytes reported as restored";
        p->setStateInformation (chunk.getData(), size);
        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << "first " << size << " bytes";
    }

    // The size claims data that does not exist, so the pointer has to be checked and not just the
    // size.
    EXPECT_FALSE (p->restoreStateInformation (nullptr, 1000));
    p->setStateInformation (nullptr, 1000);
    EXPECT_EQ (differenceBetween (before, observe (*p)), "") << "no data";

    // Counted over all attempts above: rejected data must not announce a change either.
    EXPECT_EQ (changes.delivered(), 0);
}

TEST (HostState, ATruncatedStateIsIgnored)
{
    // A chunk cut short (a damaged project) must not apply the attributes that happen to
    // survive and reset the rest to their fallbacks.
    auto source = makeProcessor();
    setDistinctiveSound (*source, 10);
    source->setCurrentPreset ("/presets/Source.vkp");
    const auto saved = stateOf (*source);

    auto p = makeProcessor();
    setDistinctiveSound (*p, 11);
    // Kept so that p can be put back after a cut chunk was applied.
    const auto ownState = stateOf (*p);
    const auto before = observe (*p);

    std::vector<int> appliedLengths;

    // The last byte is the text's terminator: without it the chunk is still whole.
    for (int size = 9; size < (int) saved.getSize() - 1; ++size)
    {
        p->setStateInformation (saved.getData(), size);

        if (differenceBetween (before, observe (*p)) != "")
        {
            // The length is noted and p is reset instead of stopping, so each length is tried from
            // the same starting state and the final message can list them together.
            appliedLengths.push_back (size);
            restore (*p, ownState);
            ASSERT_EQ (differenceBetween (before, observe (*p)), "");
        }
    }

    juce::String examples;

    // At most four lengths are shown, each with the last 12 bytes of its cut chunk, to tell where
    // in the text the cut fell.
    for (size_t i = 0; i < appliedLengths.size() && i < 4; ++i)
        examples << appliedLengths[i] << " bytes (ends \""
                 << juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + appliedLengths[i] - 12, 12) << "\") ";

    // The lengths run from 9 to two less than the full size, which makes getSize() - 10 attempts.
    EXPECT_TRUE (appliedLengths.empty()) << appliedLengths.size() << " of " << saved.getSize() - 10
                                         << " truncated chunks were applied, e.g. " << examples;
}
