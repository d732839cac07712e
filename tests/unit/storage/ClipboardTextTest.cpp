// Copying a sound as text and pasting it back: the text format, the paste as a whole state,
// and texts that are not a sound of ours.
#include "StorageTestSupport.h"

using namespace qx41test::storage;

// Checks the text from three sides: its first and last characters, its line endings one by one,
// and a comparison with the settings element written out directly with the same format.
TEST (ClipboardText, IsTheSettingsElementWithTheDefaultHeaderWrappedLinesAndCrLf)
{
    auto p = makeProcessor();
    setDistinctiveSound (*p, 12);
    // The preset path and the lock text are filled so that the two missing attributes at the end
    // prove something; with both empty they could be absent by chance.
    p->setCurrentPreset ("/presets/Not In The Text.vkp");
    p->parameterLockText = "Drive";

    const auto text = p->createClipboardText();

    EXPECT_TRUE (text.startsWith (juce::String (xmlHeader) + "\r\n\r\n<" + settingsTag + " ")) << text.substring (0, 80);
    EXPECT_TRUE (text.endsWith ("/>\r\n")) << text.getLastCharacters (20);

    auto lines = juce::StringArray::fromTokens (text, "\n", "");
    lines.removeEmptyStrings();
    EXPECT_GT (lines.size(), 40) << "long elements are wrapped";

    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }

        if (text[i] == '\r')
        {
            // At the last character this reads the string's terminating null, so a lone carriage
            // return at the very end fails too.
            ASSERT_TRUE (text[i + 1] == '\n') << "bare carriage return at " << i;
        }
    }

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    EXPECT_EQ (text, p->createSettingsXml()->toString (format));

    const auto parsed = juce::XmlDocument::parse (text);
    ASSERT_NE (parsed, nullptr);
    // With false the order of the attributes has to match as well, not just their names and
    // values.
    EXPECT_TRUE (parsed->isEquivalentTo (p->createSettingsXml().get(), false));
    EXPECT_FALSE (parsed->hasAttribute ("Preset"));
    EXPECT_FALSE (parsed->hasAttribute ("ParameterLock"));
}

TEST (ClipboardText, PastingAppliesTheWholeSoundButKeepsThePresetAndTheLocks)
{
    auto source = makeProcessor();
    setDistinctiveSound (*source, 13, Rhythm { 24, 1, true, false, false });
    const auto text = source->createClipboardText();

    auto p = makeProcessor();
    setDistinctiveSound (*p, 14);
    // Bypass starts off here, so finding it on after the paste shows that the value came from the
    // text.
    p->params[(size_t) QX41AudioProcessor::bypassIndex]->setValue (0.0f);
    p->lockedParameters = { "Drive", "Kick Volume" };
    p->parameterLockText = "Drive|Kick Volume";
    p->setCurrentPreset ("/presets/Mine.vkp");
    ChangeCounter changes (*p);

    ASSERT_TRUE (p->applyClipboardText (text));

    // The expected state is the source's with three fields taken from the target. Drive and Kick
    // Volume are locked in the target, yet their values must come from the source: locks do not
    // hold back a paste.
    auto expected = observe (*source);
    expected.locks = { "Drive", "Kick Volume" };
    expected.lockText = "Drive|Kick Volume";
    expected.preset = "/presets/Mine.vkp";
    EXPECT_EQ (differenceBetween (expected, observe (*p)), "");
    EXPECT_TRUE (p->bypass.load()) << "a paste sets Bypass too";
    EXPECT_EQ (p->stepCount.load(), 24);
    EXPECT_EQ (changes.delivered(), 1);
}

TEST (ClipboardText, TextThatIsNotOneOfOurSoundsChangesNothing)
{
    auto p = makeProcessor();
    setDistinctiveSound (*p, 15);
    ChangeCounter changes (*p);
    const auto before = observe (*p);
    const auto ours = p->createClipboardText();

    juce::String randomText;
    // The fixed seed gives the same text on each run. The range starts at 1 because a zero would
    // end the string early.
    juce::Random random (77);

    for (int i = 0; i < 500; ++i)
        randomText << juce::String::charToString ((juce::juce_wchar) random.nextInt ({ 1, 0x2000 }));

    const juce::String cases[] {
        {},
        "   \r\n ",
        "Kick Volume 0.5",
        "<FOO/>",
        ours.replace (settingsTag, "FOO"),
        ours.replace (settingsTag, patternTag),
        "<QX-41_SETTINGS KickVolume=\"0.5/>",
        "<<<QX-41_SETTINGS>>>",
        ours.substring (ours.indexOf ("KickVolume")),
        randomText,
    };

    for (const auto& text : cases)
    {
        EXPECT_FALSE (p->applyClipboardText (text)) << text.substring (0, 60);
        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << text.substring (0, 60);
    }

    EXPECT_EQ (changes.delivered(), 0);
}

TEST (ClipboardText, ACutOffTextIsNotPasted)
{
    // Half a copied sound must not paste half the values and reset the rest.
    auto source = makeProcessor();
    setDistinctiveSound (*source, 16);
    const auto text = source->createClipboardText();

    auto p = makeProcessor();
    setDistinctiveSound (*p, 17);
    const auto before = observe (*p);

    const auto afterTag = text.indexOf (settingsTag) + (int) strlen (settingsTag);
    const auto afterFirstValue = text.indexOf (afterTag, "\"") + 1;
    // In a text like TAG A="1" B="2" the first search stops behind the quote that opens A's value,
    // the next finds the quote that closes it, and the third the one that opens B's value. This
    // cut therefore ends in B=" and the next length adds one more character.
    const auto afterSecondValue = text.indexOf (text.indexOf (afterFirstValue, "\"") + 1, "\"") + 1;
    const auto afterMiddleValue = text.indexOf (text.indexOf (text.length() / 2, "\"") + 1, "\"") + 1;
    const auto beforeClose = text.lastIndexOf ("/>");

    for (auto length : { afterTag, afterSecondValue, afterSecondValue + 1, afterMiddleValue, beforeClose })
    {
        const auto cut = text.substring (0, length);
        EXPECT_FALSE (p->applyClipboardText (cut)) << "text ending \"" << cut.getLastCharacters (24) << "\"";
        EXPECT_EQ (differenceBetween (before, observe (*p)), "") << "text ending \"" << cut.getLastCharacters (24) << "\"";
        // Pasting the target's own full sound puts it back, so a cut that was applied cannot make
        // the following lengths fail too.
        p->applyClipboardText (asFileText (*before.element));
    }
}
