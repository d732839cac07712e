// Preset files: writing and reading a sound, the file format, the signature that a file
// must carry near its start, files that cannot be applied, and which paths count as the
// product's own presets.
#include "StorageTestSupport.h"

using namespace qx41test::storage;

namespace
{
    /** A valid preset text with `padding` blanks in front of its XML header. */
    juce::String paddedPresetText (const juce::XmlElement& element, int padding)
    {
        // Blanks take one byte each, so the XML header starts at byte offset `padding`.
        return juce::String::repeatedString (" ", padding) + asFileText (element);
    }
}

TEST (PresetFile, AWrittenPresetReadsBackExceptBypassAndTheLockedParameters)
{
    const ScratchFolder scratch;
    const auto file = scratch / "Round Trip.vkp";

    auto source = makeProcessor();
    setDistinctiveSound (*source, 20, Rhythm { 13, 0, true, false, false });
    // Gives the source a current preset that differs from the file about to be written, so a write
    // that changed it would be noticed.
    source->setCurrentPreset ("/presets/Source.vkp");

    ASSERT_EQ (source->writePresetFile (file.getFullPathName()), "");
    EXPECT_EQ (source->getCurrentPreset(), "/presets/Source.vkp") << "writing does not make the file current";

    auto p = makeProcessor();
    // The rhythm, power and Filter values are the reverse of the source's or differ from them, so
    // the checks below can tell a restored value from one left in place.
    setDistinctiveSound (*p, 21, Rhythm { 30, 4, false, true, true });
    p->params[(size_t) QX41AudioProcessor::bypassIndex]->setValue (0.0f);
    // The locks exist twice, as a list and as text joined with "|", and both are set here so that
    // they agree.
    p->lockedParameters = { "Compressor", "Snare Pan" };
    p->parameterLockText = "Compressor|Snare Pan";
    // Taken after bypass and the locks are set and before the read: it supplies the expected
    // values for the parameters that must not change.
    const auto mine = observe (*p);
    ChangeCounter changes (*p);

    ASSERT_TRUE (p->readPresetFile (file.getFullPathName()));

    const auto written = source->createSettingsXml();
    // Indices of the parameters that keep the target's value: the two locked above, where 5 +
    // drumPan is the one locked as "Snare Pan", and bypass, which is kept without a lock.
    const std::vector<int> kept { QX41AudioProcessor::compressorIndex, 5 + QX41AudioProcessor::drumPan, QX41AudioProcessor::bypassIndex };

    for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
    {
        const auto isKept = std::find (kept.begin(), kept.end(), i) != kept.end();
        const auto& from = isKept ? *mine.element : *written;
        // Both sides of the choice come from settings elements, so the expected number has passed
        // through the same text form as a stored one before it is converted to float.
        EXPECT_EQ (p->params[(size_t) i]->getValue(), (float) from.getDoubleAttribute (parameterKey (i))) << parameterKey (i);
    }

    EXPECT_FALSE (p->bypass.load());
    EXPECT_EQ (gridOf (*p), gridOf (*source));

    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        EXPECT_EQ (p->arpeggiator.randomRow[(size_t) row].load(), source->arpeggiator.randomRow[(size_t) row].load()) << randomKey (row);

    EXPECT_FALSE (p->sequencerPower.load());
    EXPECT_EQ (p->stepCount.load(), 13);
    // Unlike a pattern, a preset sets the sequencer's own step count as well as the editor's.
    EXPECT_EQ (p->arpeggiator.stepCount.load(), 13);
    EXPECT_TRUE (p->triplet.load());
    EXPECT_EQ (p->rateIndex.load(), 0);
    EXPECT_FALSE (p->filterOn.load());
    EXPECT_EQ (p->getCurrentPreset(), file.getFullPathName());
    EXPECT_EQ (p->lockedParameters, (juce::StringArray { "Compressor", "Snare Pan" }));
    // One notification covers the whole read, however many parameters it changed.
    EXPECT_EQ (changes.delivered(), 1);
}

TEST (PresetFile, IsTheSettingsElementAsTextWithTheDefaultHeaderAndCrLf)
{
    const ScratchFolder scratch;
    const auto file = scratch / "Format.vkp";

    auto p = makeProcessor();
    setDistinctiveSound (*p, 22);
    // The preset path and the lock text are filled in so that they would appear as extra
    // attributes if the writer included them. Left empty, they might go unnoticed.
    p->setCurrentPreset ("/presets/Current.vkp");
    p->parameterLockText = "Drive";
    ASSERT_EQ (p->writePresetFile (file.getFullPathName()), "");

    const auto text = readText (file);
    EXPECT_TRUE (text.startsWith (juce::String (xmlHeader) + "\r\n")) << text.substring (0, 60);
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";
    // File and clipboard share one text format, so a copied sound and a saved one are
    // interchangeable.
    EXPECT_EQ (text, p->createClipboardText());

    const auto element = juce::XmlDocument::parse (file);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), settingsTag);
    EXPECT_EQ (attributeNames (*element), settingsAttributeNames()) << "no Preset and no ParameterLock";
}

TEST (PresetFile, FilesThatCannotBeAppliedChangeNothingButStillBecomeTheCurrentPreset)
{
    const ScratchFolder scratch;
    auto p = makeProcessor();
    setDistinctiveSound (*p, 23);

    auto other = makeProcessor();
    const auto element = other->createSettingsXml();
    // A deep copy with a different tag name: the attributes are those of a good preset, so the tag
    // alone is the reason to refuse it.
    auto foreign = std::make_unique<juce::XmlElement> (*element);
    foreign->setTagName ("FOO");

    juce::XmlElement::TextFormat noHeader;
    noHeader.addDefaultHeader = false;

    // A good preset that a relative path would reach from the working folder.
    const auto reachable = createUniqueFile (juce::File::getCurrentWorkingDirectory(), "qx41-relative-", ".vkp");
    // The content is a complete preset, so if the relative path were resolved against the working
    // directory the read would succeed and the test would fail.
    reachable.replaceWithText (asFileText (*element));
    const auto relative = reachable.getFileName();

    // `create` tells the loop to write `content` to `path` first. It is false for paths that must
    // stay missing, for the folder and for the relative file, which is already in place.
    struct Case { const char* what; juce::String path; juce::String content; bool create; };
    const Case cases[] {
        { "missing file", (scratch / "Missing.vkp").getFullPathName(), {}, false },
        { "missing folder", (scratch / "No Folder/Missing.vkp").getFullPathName(), {}, false },
        { "empty file", (scratch / "Empty.vkp").getFullPathName(), {}, true },
        { "a folder", (scratch / "Folder.vkp").getFullPathName(), {}, false },
        { "relative path", relative, {}, false },
        { "empty path", {}, {}, false },
        { "another element", (scratch / "Foreign.vkp").getFullPathName(), asFileText (*foreign), true },
        { "a pattern", (scratch / "Pattern.vkp").getFullPathName(), asFileText (*settingsElement ({ { "KickStep0", "1" } }, patternTag)), true },
        { "unsigned element", (scratch / "Unsigned.vkp").getFullPathName(), element->toString (noHeader), true },
        { "unmatched quote", (scratch / "Broken.vkp").getFullPathName(), juce::String (xmlHeader) + "\r\n<QX-41_SETTINGS KickVolume=\"0.2/>", true },
        { "header only", (scratch / "Header.vkp").getFullPathName(), juce::String (xmlHeader) + "\r\n", true },
        { "binary junk after the header", (scratch / "Junk.vkp").getFullPathName(), juce::String (xmlHeader) + "\x01\x02\x7f<<>>", true },
    };

    (scratch / "Folder.vkp").createDirectory();
    const auto before = observe (*p);
    ChangeCounter changes (*p);

    for (const auto& c : cases)
    {
        if (c.create)
            writeBytes (juce::File (c.path), c.content);

        EXPECT_FALSE (p->readPresetFile (c.path)) << c.what;
        // The requested path becomes current even though the read failed, and this holds for the
        // relative and the empty path too.
        EXPECT_EQ (p->getCurrentPreset(), c.path) << c.what;

        // This is the state after the read. Its preset, already checked above, is replaced by the
        // earlier one so that the comparison covers everything else.
        auto expected = observe (*p);
        expected.preset = before.preset;
        EXPECT_EQ (differenceBetween (before, expected), "") << c.what;

        // The host state remembers the requested path.
        EXPECT_EQ (stateElementOf (*p)->getStringAttribute ("Preset"), c.path) << c.what;
    }

    // The current preset changed in each case, yet no notification was sent: a failed read stays
    // silent.
    EXPECT_EQ (changes.delivered(), 0);
    // This file lies in the working directory and not in the scratch folder, so the test has to
    // delete it itself.
    reachable.deleteFile();
}

TEST (PresetFile, AppliesOnlyWhenTheXmlHeaderStartsWithinTheFirst4096Bytes)
{
    const ScratchFolder scratch;
    auto source = makeProcessor();
    setDistinctiveSound (*source, 24);
    const auto element = source->createSettingsXml();

    struct Case { int padding; bool applied; };
    // The limit falls between 4091 and 4092 because the start of the header has to fit as well:
    // 4091 blanks leave five of the 4096 bytes, enough for "<?xml", while 4092 leave four.
    const Case cases[] { { 0, true }, { 1000, true }, { 4091, true }, { 4092, false }, { 4096, false }, { 6000, false } };

    for (const auto& c : cases)
    {
        const auto file = scratch / ("Padded " + juce::String (c.padding) + ".vkp");
        writeBytes (file, paddedPresetText (*element, c.padding));
        // Shows that the parser accepts the text in spite of the blanks, so a refusal below comes
        // from the position of the header and not from broken XML.
        ASSERT_NE (juce::XmlDocument::parse (file), nullptr) << "the padded file is valid XML";

        // A new processor for each case, so a sound applied by an earlier one cannot make a later
        // comparison true.
        auto p = makeProcessor();
        setDistinctiveSound (*p, 25);

        EXPECT_EQ (p->readPresetFile (file.getFullPathName()), c.applied) << c.padding << " blanks before the header";
        // Compares two booleans, so it works in both directions: the values must match when the
        // preset applies and must differ when it does not. This relies on seeds 24 and 25 giving
        // different sounds.
        EXPECT_EQ (p->params[0]->getValue() == source->params[0]->getValue(), c.applied) << c.padding << " blanks before the header";
        EXPECT_EQ (gridOf (*p) == gridOf (*source), c.applied) << c.padding << " blanks before the header";
    }
}

TEST (PresetFile, ACutOffPresetIsNotApplied)
{
    // A preset cut short (an interrupted copy) must not apply the attributes that survive and
    // reset the rest to their defaults.
    const ScratchFolder scratch;
    auto source = makeProcessor();
    setDistinctiveSound (*source, 26);
    const auto text = asFileText (*source->createSettingsXml());

    auto p = makeProcessor();
    setDistinctiveSound (*p, 27);
    const auto before = observe (*p);

    const auto afterTag = text.indexOf (settingsTag) + (int) strlen (settingsTag);
    const auto afterSomeValues = text.indexOf (text.indexOf (text.length() / 3, "\"") + 1, "\"") + 1;
    // The hardest of the three cuts: the attributes are complete and just the closing "/>" is
    // missing, yet the file must still be refused.
    const auto beforeClose = text.lastIndexOf ("/>");

    for (auto length : { afterTag, afterSomeValues, beforeClose })
    {
        const auto file = scratch / "Cut.vkp";
        writeBytes (file, text.substring (0, length));

        EXPECT_FALSE (p->readPresetFile (file.getFullPathName())) << "file ending \"" << text.substring (length - 20, length) << "\"";

        auto now = observe (*p);
        // A failed read still makes the path current, so the preset is left out of the comparison.
        now.preset = before.preset;
        EXPECT_EQ (differenceBetween (before, now), "") << "file ending \"" << text.substring (length - 20, length) << "\"";
        p->applySettingsXml (before.element.get(), false);
    }
}

TEST (PresetFile, ASoundWithAValueThatLostItsQuotesIsNotApplied)
{
    // The parser stops, without reporting an error, at a value that has no quotes: what it
    // read up to there (one value, the rest left to fallbacks) is not the stored sound. Seen
    // through the preset browser and through paste.
    const ScratchFolder scratch;
    auto source = makeProcessor();
    setDistinctiveSound (*source, 28);
    const auto whole = asFileText (*source->createSettingsXml());

    auto p = makeProcessor();
    setDistinctiveSound (*p, 29);
    const auto before = observe (*p);

    struct Case { const char* what; juce::String text; };
    // The replacements must find their text. If the source stored Filter as anything but "0", the
    // second case would stay a whole preset, be applied and fail the test.
    const Case cases[] {
        { "KickPan without its opening quote", whole.replace ("KickPan=\"", "KickPan=") },
        { "Filter without quotes", whole.replace ("Filter=\"0\"", "Filter=0") },
        { "a lone unquoted value", juce::String (xmlHeader) + "\r\n\r\n<QX-41_SETTINGS KickVolume=0.5/>\r\n" },
    };

    for (const auto& [what, text] : cases)
    {
        const auto file = scratch / "Damaged.vkp";
        writeBytes (file, text);

        EXPECT_FALSE (p->readPresetFile (file.getFullPathName())) << what;
        auto now = observe (*p);
        now.preset = before.preset;
        EXPECT_EQ (differenceBetween (before, now), "") << what << ", preset file";
        p->applySettingsXml (before.element.get(), false);
        // The failed file read left Damaged.vkp as the current preset. It has to be put back
        // because the paste check below compares the complete state, preset included.
        p->setCurrentPreset (before.preset);

        // The same damaged text goes through the paste route, which must refuse it too and, unlike
        // the file route, leave the current preset alone.
        EXPECT_FALSE (p->applyClipboardText (text)) << what;
        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << what << ", paste";
        p->applySettingsXml (before.element.get(), false);
    }
}

TEST (PresetFile, OnlyVkpFilesInsideTheProductDataFolderCountAsOwnPresets)
{
    auto p = makeProcessor();
    const auto folder = productDataFolder().getFullPathName();
    // Has the right extension but lies in the temporary folder, so its location alone rules it
    // out.
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Elsewhere.vkp").getFullPathName();

    struct Case { juce::String path; bool expected; };
    // The file need not exist, but the path must be absolute, and ".." is resolved before the
    // folder is compared: "/Sub/../Inside.vkp" stays inside, while "/Sub/../../Init.vkp" ends up
    // in the parent. The "Other/Init.vkp" case begins with the same characters as the folder but
    // names a sibling, so a plain text prefix test would wrongly accept it.
    const Case cases[] {
        { folder + "/Init.vkp", true },
        { folder + "/Drums/Techno/Hard.vkp", true },
        { folder + "/Missing Folder/Not Yet Written.vkp", true },
        { folder + "/Sub/../Inside.vkp", true },
        { folder + "/Init.ptr", false },
        { folder + "/Init.vkp.bak", false },
        { folder + "/Init", false },
        { folder, false },
        { folder + ".vkp", false },
        { folder + "Other/Init.vkp", false },
        { folder + "/../Init.vkp", false },
        { folder + "/Sub/../../Init.vkp", false },
        { folder + "/../../../Init.vkp", false },
        { productDataFolder().getParentDirectory().getFullPathName() + "/QX-42/Init.vkp", false },
        { outside, false },
        { "Init.vkp", false },
        { "Veldrimark/Presets/QX-41/Init.vkp", false },
        { "./Init.vkp", false },
        { "../Init.vkp", false },
        { {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p->isPresetFileInDataFolder (c.path), c.expected) << c.path;
}
